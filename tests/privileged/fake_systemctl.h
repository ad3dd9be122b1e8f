#pragma once
// A systemctl for the time-service program the helper runs, where
// systemd-timesyncd is the service that runs: it says what it was asked, and
// for "stop" writes its environment to $FAKE_DIR/env and its pid to
// $FAKE_DIR/pid, then with FAKE_BLOCK set waits
// for ever, or with FAKE_WAIT_FOR_GO set waits for $FAKE_DIR/go and prints a
// second line.

namespace chronalt::test {

inline constexpr const char* kFakeSystemctl = R"(#!/bin/sh
if [ "$1" = show ]; then
  printf 'Id=systemd-timesyncd.service\nLoadState=loaded\nActiveState=active\n'
  exit 0
fi
echo "fake systemctl: $*"
case "$*" in
  *" stop "*)
    env > "$FAKE_DIR/env"
    echo $$ > "$FAKE_DIR/pid"
    [ -n "$FAKE_BLOCK" ] && exec sleep 30
    if [ -n "$FAKE_WAIT_FOR_GO" ]; then
      while [ ! -e "$FAKE_DIR/go" ]; do sleep 0.01; done
      echo "second line"
    fi
    ;;
esac
exit 0
)";

}  // namespace chronalt::test
