// Go peer of the host benchmark: net/http's FileServer over the same www tree
// under /vantorel/, and /vantorel/proxy.php answered from an in-memory copy of
// the upstream answer (fetched once per 600 s), like the host's cached answers.
//   peer <port> <www folder> <upstream base>
package main

import (
	"io"
	"net/http"
	"os"
	"sync"
	"time"
)

type entry struct {
	body []byte
	typ  string
	at   time.Time
}

func main() {
	port, www, upstream := os.Args[1], os.Args[2], os.Args[3]
	var cache sync.Map
	http.Handle("/vantorel/", http.StripPrefix("/vantorel", http.FileServer(http.Dir(www))))
	http.HandleFunc("/vantorel/proxy.php", func(w http.ResponseWriter, r *http.Request) {
		key := r.URL.Query().Get("k")
		if v, ok := cache.Load(key); ok && time.Since(v.(*entry).at) < 600*time.Second {
			e := v.(*entry)
			w.Header().Set("Content-Type", e.typ)
			w.Write(e.body)
			return
		}
		res, err := http.Get(upstream + "/products/noaa-planetary-k-index.json")
		if err != nil || res.StatusCode != 200 {
			http.Error(w, "The source did not answer. Try again in a minute.", http.StatusBadGateway)
			return
		}
		defer res.Body.Close()
		body, _ := io.ReadAll(res.Body)
		e := &entry{body, res.Header.Get("Content-Type"), time.Now()}
		cache.Store(key, e)
		w.Header().Set("Content-Type", e.typ)
		w.Write(e.body)
	})
	if err := http.ListenAndServe("127.0.0.1:"+port, nil); err != nil {
		os.Exit(1)
	}
}
