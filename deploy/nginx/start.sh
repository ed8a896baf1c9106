#!/usr/bin/env bash
# Install Debian's nginx, put deploy/nginx/vantorel.conf in front of the
# site-mode host for the public host NAME, and start nginx (or reload it when
# it runs). As root:  bash deploy/nginx/start.sh NAME
set -euo pipefail
cd "$(dirname "$0")/../.."
name="${1:?usage: bash deploy/nginx/start.sh NAME (the site'"'"'s host name)}"
[[ "$name" =~ ^[A-Za-z0-9.-]+$ ]] || { echo "not a host name: $name" >&2; exit 2; }
if ! command -v nginx >/dev/null && [ ! -x /usr/sbin/nginx ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nginx
fi
sed "s/vantorel\.example/$name/g" deploy/nginx/vantorel.conf > /etc/nginx/conf.d/vantorel.conf
# Debian's own example site would answer port 80 for every other name.
rm -f /etc/nginx/sites-enabled/default
mkdir -p /var/cache/nginx/vantorel
chown www-data:www-data /var/cache/nginx/vantorel
nginx -t
if [ -s /run/nginx.pid ] && kill -0 "$(cat /run/nginx.pid)" 2>/dev/null; then
  nginx -s reload
elif command -v systemctl >/dev/null && systemctl is-system-running >/dev/null 2>&1; then
  systemctl enable --now nginx
  systemctl reload nginx
else
  nginx
fi
echo "nginx: http://$name/vantorel/ -> the site-mode host on 127.0.0.1:47814"
