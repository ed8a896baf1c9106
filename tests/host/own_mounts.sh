#!/usr/bin/env bash
# Run the host tests that mount a small tmpfs and read-only binds of their own
# (StoreOnDisks.*) in a mount namespace made for them, so that nothing they
# mount is seen outside. Where no such namespace can be made, say so and
# report the tests skipped (exit 77).
#   bash tests/host/own_mounts.sh path/to/vt_tests
set -u
tests="$1"
if ! unshare --mount --map-root-user --propagation private true 2>/dev/null; then
  echo "skipped: no mount namespace can be made here (unshare --mount --map-root-user failed)"
  exit 77
fi
exec unshare --mount --map-root-user --propagation private \
  env VT_TEST_OWN_MOUNT_NAMESPACE=1 "$tests" --gtest_filter='StoreOnDisks.*'
