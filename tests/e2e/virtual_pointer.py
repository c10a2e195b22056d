#!/usr/bin/env python3
"""A pointer device for a headless wlroots compositor, which has no input devices of its own: its
seat offers no pointer to clients until one exists. This client adds a virtual pointer to the
seat and keeps it while it runs, and moves and presses it as a hand does, one command a line on
stdin: "to X Y" (absolute, on a W×H output given as arguments), "by DX DY", "press [BUTTON]",
"release [BUTTON]" (BUTTON: 1 left, the default, or 3 right).
(sway's own `seat cursor` commands do not send moves to a layer surface while its button is held.)
Speaks the Wayland wire protocol itself, so it needs nothing installed.

  virtual_pointer.py W H      (WAYLAND_DISPLAY and XDG_RUNTIME_DIR name the compositor)"""
import os
import socket
import struct
import sys
import threading
import time

DISPLAY, REGISTRY, CALLBACK, SEAT, MANAGER, POINTER = 1, 2, 3, 4, 5, 6


def message(obj, opcode, payload=b""):
    return struct.pack("<II", obj, (8 + len(payload)) << 16 | opcode) + payload


def string(text):
    raw = text.encode() + b"\0"
    return struct.pack("<I", len(raw)) + raw + b"\0" * (-len(raw) % 4)


def read_string(payload, at):
    (length,) = struct.unpack_from("<I", payload, at)
    text = payload[at + 4:at + 4 + length - 1].decode()
    return text, at + 4 + length + (-length % 4)


def events(sock):
    buffer = b""
    while True:
        chunk = sock.recv(4096)
        if not chunk:
            return
        buffer += chunk
        while len(buffer) >= 8:
            obj, word = struct.unpack_from("<II", buffer)
            size = word >> 16
            if len(buffer) < size:
                break
            yield obj, word & 0xFFFF, buffer[8:size]
            buffer = buffer[size:]


def main():
    path = os.path.join(os.environ["XDG_RUNTIME_DIR"], os.environ.get("WAYLAND_DISPLAY", "wayland-0"))
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.connect(path)
    # wl_display.get_registry, then wl_display.sync to learn when every global has been announced
    sock.sendall(message(DISPLAY, 1, struct.pack("<I", REGISTRY)) + message(DISPLAY, 0, struct.pack("<I", CALLBACK)))
    globals_ = {}
    stream = events(sock)
    for obj, opcode, payload in stream:
        if obj == REGISTRY and opcode == 0:
            (name,) = struct.unpack_from("<I", payload)
            interface, at = read_string(payload, 4)
            globals_[interface] = name
        elif obj == DISPLAY and opcode == 0:
            sys.exit(f"virtual_pointer: compositor error {payload!r}")
        elif obj == CALLBACK:
            break
    manager = "zwlr_virtual_pointer_manager_v1"
    if manager not in globals_ or "wl_seat" not in globals_:
        sys.exit(f"virtual_pointer: the compositor offers no {manager}")
    # wl_registry.bind (name, interface, version, new id), then
    # zwlr_virtual_pointer_manager_v1.create_virtual_pointer (seat, new id)
    bind = lambda name, interface, new_id: message(
        REGISTRY, 0, struct.pack("<I", globals_[interface]) + string(interface) + struct.pack("<II", 1, new_id))
    sock.sendall(bind("wl_seat", "wl_seat", SEAT) + bind(manager, manager, MANAGER)
                 + message(MANAGER, 0, struct.pack("<II", SEAT, POINTER))
                 + message(DISPLAY, 0, struct.pack("<I", POINTER + 1)))
    for obj, opcode, payload in stream:
        if obj == DISPLAY and opcode == 0:
            sys.exit(f"virtual_pointer: compositor error {payload!r}")
        if obj == POINTER + 1:
            break
    # the compositor's further messages are read and dropped, so its writes never block
    threading.Thread(target=lambda: [None for _ in stream], daemon=True).start()
    print("pointer ready", flush=True)
    width, height = (int(v) for v in sys.argv[1:3])
    fixed = lambda v: struct.pack("<i", int(float(v) * 256))
    for line in sys.stdin:
        words = line.split()
        now = struct.pack("<I", int(time.monotonic() * 1000) & 0xFFFFFFFF)
        # zwlr_virtual_pointer_v1: 0 motion, 1 motion_absolute, 2 button, 4 frame
        if words[0] == "to":
            request = message(POINTER, 1, now + struct.pack("<IIII", int(words[1]), int(words[2]), width, height))
        elif words[0] == "by":
            request = message(POINTER, 0, now + fixed(words[1]) + fixed(words[2]))
        else:
            state = 1 if words[0] == "press" else 0
            button = {"1": 0x110, "3": 0x111}[words[1] if len(words) > 1 else "1"]  # BTN_LEFT, BTN_RIGHT
            request = message(POINTER, 2, now + struct.pack("<II", button, state))
        sock.sendall(request + message(POINTER, 4))


if __name__ == "__main__":
    main()
