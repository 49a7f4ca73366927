#!/usr/bin/env python3
"""Starts the local service of a Linux build for tests that run as Windows programs under Wine
(cmake/wine-run.in). Wine starts a Linux program for a Windows one, but hands it neither the
program's output nor its exit code, and never ends it: so the tests (localservice.cpp, when
their build has no service of its own) ask this broker for a service instead.

    localservice.py SERVICE PARENT_PID

prints the loopback port it listens on, then serves until PARENT_PID has gone. A request is one
connection: the client sends one line, the service's extra arguments separated by tabs (empty
for none); the broker starts SERVICE --data <new folder> --seed-demo --port 0 <arguments> and
answers "DATA <folder>", then the service's own DEMO lines and its LISTENING line, or "ENDED
<exit code>" when it ends before listening. The service runs until the client closes the
connection; then it is stopped and its folder removed. The service's request log goes to this
program's standard error, which is the test's."""
import ctypes
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading

service, parent = sys.argv[1], int(sys.argv[2])
running = set()
lock = threading.Lock()
libc = ctypes.CDLL(None, use_errno=True)


def ended_with_broker():
    # PR_SET_PDEATHSIG: the service ends when the thread that started it does.
    libc.prctl(1, signal.SIGTERM)


def stop(process):
    process.terminate()
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def serve(connection):
    with connection:
        request = connection.makefile("rb").readline().decode().rstrip("\r\n")
        args = request.split("\t") if request else []
        data = tempfile.mkdtemp(prefix="velmora-service-")
        try:
            process = subprocess.Popen(
                [service, "--data", data, "--seed-demo", "--port", "0", *args],
                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, preexec_fn=ended_with_broker)
            with lock:
                running.add(process)
            try:
                connection.sendall(f"DATA {data}\n".encode())
                listening = False
                for line in process.stdout:
                    connection.sendall(line)
                    if line.startswith(b"LISTENING "):
                        listening = True
                        break
                if not listening:
                    connection.sendall(f"ENDED {process.wait()}\n".encode())
                    return
                # Whatever else it prints is read, so that it never blocks on a full pipe.
                threading.Thread(target=process.stdout.read, daemon=True).start()
                while connection.recv(4096):
                    pass
            except OSError:
                pass
            finally:
                stop(process)
                with lock:
                    running.discard(process)
        finally:
            shutil.rmtree(data, ignore_errors=True)


listener = socket.create_server(("127.0.0.1", 0))
listener.settimeout(1)
print(listener.getsockname()[1], flush=True)
try:
    while os.getppid() == parent:
        try:
            connection, _ = listener.accept()
        except socket.timeout:
            continue
        connection.settimeout(None)
        threading.Thread(target=serve, args=(connection,), daemon=True).start()
finally:
    with lock:
        for process in list(running):
            process.terminate()
