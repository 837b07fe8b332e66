#!/usr/bin/python3
"""A remote serial port for the connector's tests: pyserial's RFC 2217 port manager in
front of its loop:// port, whose input is its own output, whose CTS follows RTS and whose
DSR follows DTR. Listens on 127.0.0.1 at a free port and prints "port N" on stdout, then
one line "settings ..." each time a client's request changed the port's settings. Serves
one client after another until it is stopped."""

import socket
import sys
import threading

import serial
import serial.rfc2217


def describe(port):
    return ("settings baud={} data={} parity={} stop={} xonxoff={} rtscts={} dtr={} rts={} "
            "break={}").format(port.baudrate, port.bytesize, port.parity, port.stopbits,
                               int(port.xonxoff), int(port.rtscts), int(port.dtr), int(port.rts),
                               int(port.break_condition))


class Writer:
    """The port manager and the reader both send; one lock keeps their bytes apart."""

    def __init__(self, conn):
        self.conn = conn
        self.lock = threading.Lock()

    def write(self, data):
        with self.lock:
            self.conn.sendall(data)


def port_to_client(port, manager, writer, done):
    while not done.is_set():
        try:
            data = port.read(4096)
            if data:
                writer.write(b"".join(manager.escape(data)))
            manager.check_modem_lines()
        except (OSError, serial.SerialException):
            done.set()


def serve(conn, port):
    writer = Writer(conn)
    manager = serial.rfc2217.PortManager(port, writer)
    done = threading.Event()
    reader = threading.Thread(target=port_to_client, args=(port, manager, writer, done))
    reader.start()
    last = describe(port)
    try:
        while not done.is_set():
            data = conn.recv(4096)
            if not data:
                break
            # A byte at a time, so that each request's change is reported even when two
            # requests arrive together.
            for i in range(len(data)):
                port.write(b"".join(manager.filter(data[i:i + 1])))
                now = describe(port)
                if now != last:
                    print(now, flush=True)
                    last = now
    except OSError:
        pass
    finally:
        done.set()
        reader.join()
        conn.close()


def main():
    port = serial.serial_for_url("loop://", timeout=0.02)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print("port", listener.getsockname()[1], flush=True)
    while True:
        conn, _ = listener.accept()
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        serve(conn, port)


if __name__ == "__main__":
    sys.exit(main())
