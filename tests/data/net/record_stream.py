#!/usr/bin/env python3
# Records what kestra-demo-server sends for a fixed session into recorded_stream.bin.
#   tools/kestra-demo-server --port 0   (note the port), then: record_stream.py PORT
import os, socket, struct, sys

port = int(sys.argv[1])
s = socket.create_connection(("127.0.0.1", port))
def frame(i, body): return struct.pack('<iH', len(body) + 2, i) + body
def string(t): b = t.encode(); return struct.pack('<H', len(b)) + b
out = frame(1, string("tester"))
out += frame(2, b'')
out += frame(2, string("héllo wörld") + struct.pack('<qdf?', -5, 2.5, 1.25, True))
for size in (4, 5, 17, 300, 1500, 4000):
    out += frame(3, struct.pack('<II', 3, size))
out += frame(2, bytes(range(256)) * 40)
s.sendall(out)
data = b''
s.settimeout(1.0)
try:
    while True:
        d = s.recv(65536)
        if not d: break
        data += d
except socket.timeout:
    pass
open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'recorded_stream.bin'), 'wb').write(data)
n = p = 0
while p + 4 <= len(data):
    l, = struct.unpack_from('<i', data, p); p += 4 + l; n += 1
print(len(data), "bytes", n, "frames", "whole" if p == len(data) else "cut")
