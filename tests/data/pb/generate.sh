#!/usr/bin/env bash
# Regenerates the pb test fixtures with protoc (Debian's protobuf-compiler), so that the tests never need it:
#   game.pb           the compiled descriptor set of game.proto and legacy.proto
#   <case>.bin        protoc --encode of <case>.txt
# With a build folder (tests/data/pb/generate.sh build/dev) it also runs the pb tests with KESTRA_PB_DUMP
# set, so that they write what the Lua side encodes; protoc --decode of those bytes must read the same as
# protoc --decode of <case>.bin.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=
[ $# -ge 1 ] && build=$(cd "$1" && pwd)
cd "$here"
command -v protoc >/dev/null || { echo "generate: needs protoc (apt-get install protobuf-compiler)" >&2; exit 1; }
cases=(player:game.Player scalars:game.Scalars maps:game.Player record:legacy.Record)

protoc --descriptor_set_out=game.pb game.proto legacy.proto
for c in "${cases[@]}"; do
  name=${c%%:*} type=${c#*:}
  protoc --encode="$type" game.proto legacy.proto < "$name.txt" > "$name.bin"
done

[ -n "$build" ] || exit 0
dump=$(mktemp -d)
trap 'rm -rf "$dump"' EXIT
KESTRA_PB_DUMP="$dump" "$build/tests/engine_tests" --gtest_filter='LuaPb*' > "$dump/log" || { cat "$dump/log"; exit 1; }
for c in "${cases[@]}"; do
  name=${c%%:*} type=${c#*:}
  [ -f "$dump/$name.bin" ] || { echo "generate: the tests wrote no $name.bin" >&2; exit 1; }
  protoc --decode="$type" game.proto legacy.proto < "$dump/$name.bin" > "$dump/$name.lua.txt"
  protoc --decode="$type" game.proto legacy.proto < "$name.bin" > "$dump/$name.txt"
  # The Lua side writes map entries in its own order: compare those line-sorted.
  if ! diff <(sort "$dump/$name.txt") <(sort "$dump/$name.lua.txt") >/dev/null; then
    echo "generate: the Lua encoding of $name decodes differently from protoc's" >&2
    diff "$dump/$name.txt" "$dump/$name.lua.txt" >&2 || true
    exit 1
  fi
done
echo "generate: fixtures written, the Lua encodings read the same"
