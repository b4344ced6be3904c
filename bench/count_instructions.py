#!/usr/bin/python3
"""Counts the instructions a 32-bit launcher executes of its own code for one
start, under the Unicorn CPU emulator, with every Windows call it imports
answered by a stub in Python as Windows would answer it. Only instructions
inside the program's image are counted; the stubs stand for Windows and cost
nothing. The count is the same on every run and every machine.

    count_instructions.py --release EXE --floor EXE [--check]

Runs both programs on each input, checks that they made the same calls with the
same strings and ended with the same exit code, and prints the counts and the
release's count over the floor's. With --check it exits 1 when a ratio is over
its budget (BUDGETS below).
"""
import argparse
import pathlib
import struct
import sys

import unicorn
from unicorn import x86_const as x86

STUB_BASE = 0x10000000
STACK_TOP = 0x00300000
STACK_SIZE = 0x00100000
HEAP_BASE = 0x20000000
HEAP_SIZE = 0x04000000
LINE_ADDRESS = 0x30000000
PAGE = 0x1000

# The calls the release may import, "DLL call" a line; each has a stub below.
IMPORT_LIST = pathlib.Path(__file__).resolve().parent.parent / "platform" / "imports.txt"


def listed_imports(path=IMPORT_LIST):
    """{(dll, call)} from the list, DLL names in lower case."""
    imports = set()
    for line in path.read_text().splitlines():
        if line.strip() and not line.startswith("#"):
            dll, call = line.split()
            imports.add((dll.lower(), call))
    return imports


# The release's count over the floor's may be at most this, per input.
BUDGETS = {"short line": 1.25, "32,000-byte line": 1.25, "240-character path": 1.25}


def page_up(size):
    return (size + PAGE - 1) & ~(PAGE - 1)


class Image:
    """The parts of a 32-bit PE file the loader needs."""

    def __init__(self, data):
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE image")
        sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        optional = pe + 24
        if struct.unpack_from("<H", data, optional)[0] != 0x10B:
            raise ValueError("not a 32-bit image")
        self.entry, = struct.unpack_from("<I", data, optional + 16)
        self.base, = struct.unpack_from("<I", data, optional + 28)
        self.size, self.headers = struct.unpack_from("<II", data, optional + 56)
        self.import_rva, = struct.unpack_from("<I", data, optional + 96 + 8)
        self.data = data
        self.sections = []
        for i in range(sections):
            at = optional + optional_size + 40 * i
            virtual_size, rva, raw_size, raw = struct.unpack_from("<IIII", data, at + 8)
            self.sections.append((rva, data[raw:raw + min(raw_size, virtual_size or raw_size)]))

    def imports(self, memory):
        """(IAT slot address, DLL name, function name) for every import, read from
        the loaded image in `memory` (a bytes-like of the whole image)."""
        def string(rva):
            return memory[rva:memory.index(b"\0", rva)].decode()

        at = self.import_rva
        while True:
            lookup, _, _, name, iat = struct.unpack_from("<IIIII", memory, at)
            if not name:
                return
            dll = string(name).lower()
            slot = 0
            while True:
                thunk, = struct.unpack_from("<I", memory, (lookup or iat) + 4 * slot)
                if not thunk:
                    break
                if thunk & 0x80000000:
                    raise ValueError("import by ordinal from " + dll)
                yield self.base + iat + 4 * slot, dll, string(thunk + 2)
                slot += 1
            at += 20


def ansi_decode(code_page, data):
    # What MultiByteToWideChar gives for the inputs here: valid text in the
    # code page.
    return data.decode("cp932" if code_page == 932 else "cp1252")


class Machine:
    """One start of one program: its image, a stack, a heap, and the stubs."""

    def __init__(self, image, case, allowed):
        self.case = case
        self.calls = []
        self.exit_code = None
        self.count = 0
        self.heap_next = HEAP_BASE
        self.live_blocks = 0
        uc = unicorn.Uc(unicorn.UC_ARCH_X86, unicorn.UC_MODE_32)
        self.uc = uc
        self.low = image.base
        self.high = image.base + page_up(image.size)
        memory = bytearray(page_up(image.size))
        memory[:image.headers] = image.data[:image.headers]
        for rva, content in image.sections:
            memory[rva:rva + len(content)] = content
        uc.mem_map(self.low, len(memory))
        uc.mem_map(STACK_TOP - STACK_SIZE, STACK_SIZE)
        uc.mem_map(HEAP_BASE, HEAP_SIZE)
        line = case["line"] + b"\0"
        uc.mem_map(LINE_ADDRESS, page_up(len(line)))
        uc.mem_write(LINE_ADDRESS, line)

        self.stubs = {}
        handlers = []
        for slot, dll, name in image.imports(bytes(memory)):
            if (dll, name) not in allowed:
                raise ValueError("%s!%s is not in %s" % (dll, name, IMPORT_LIST))
            handler = getattr(self, name, None)
            if handler is None:
                raise ValueError("no stub for %s!%s" % (dll, name))
            address = STUB_BASE + 16 * len(handlers)
            handlers.append(handler)
            self.stubs[address] = (name, handler)
            struct.pack_into("<I", memory, slot - self.low, address)
        uc.mem_write(self.low, bytes(memory))
        uc.mem_map(STUB_BASE, page_up(16 * max(len(handlers), 1)))
        # Each stub is `ret N`, N the bytes of its stdcall arguments; the hook
        # does the work before it runs.
        for address, (name, handler) in self.stubs.items():
            uc.mem_write(address, b"\xC2" + struct.pack("<H", 4 * handler.__code__.co_argcount - 4))
        uc.hook_add(unicorn.UC_HOOK_CODE, self._stub, begin=STUB_BASE, end=STUB_BASE + 16 * len(handlers))
        uc.hook_add(unicorn.UC_HOOK_CODE, self._count, begin=self.low, end=self.high - 1)
        self.entry = image.base + image.entry

    def _count(self, uc, address, size, user):
        self.count += 1

    def _stub(self, uc, address, size, user):
        name, handler = self.stubs[address]
        esp = uc.reg_read(x86.UC_X86_REG_ESP)
        count = handler.__code__.co_argcount - 1
        arguments = struct.unpack("<%dI" % count, uc.mem_read(esp + 4, 4 * count)) if count else ()
        result = handler(*arguments)
        if result is not None:
            uc.reg_write(x86.UC_X86_REG_EAX, result & 0xFFFFFFFF)

    def run(self):
        esp = STACK_TOP - 0x100
        # Where the entry would return to: nothing is mapped there.
        self.uc.mem_write(esp, struct.pack("<I", 0xDEAD0000))
        self.uc.reg_write(x86.UC_X86_REG_ESP, esp)
        self.uc.emu_start(self.entry, 0xDEAD0000)
        if self.exit_code is None:
            raise RuntimeError("the program returned from its entry instead of ending the process")

    # Memory helpers.
    def read_wide(self, address):
        if not address:
            return None
        out = bytearray()
        while True:
            unit = bytes(self.uc.mem_read(address + len(out), 2))
            if unit == b"\0\0":
                return out.decode("utf-16-le", "surrogatepass")
            out += unit

    def read_ansi(self, address, size):
        return bytes(self.uc.mem_read(address, size))

    # The stubs: one per Windows call, its parameters those of Windows.
    def GetCommandLineA(self):
        return LINE_ADDRESS

    def GetModuleFileNameW(self, module, buffer, size):
        path = self.case["path"].encode("utf-16-le")
        units = len(path) // 2
        if size == 0:
            return 0
        # A path too long for the buffer is cut and NUL-terminated, and the
        # buffer's size is reported.
        written = min(units, size - 1)
        self.uc.mem_write(buffer, path[:2 * written] + b"\0\0")
        return units if units < size else size

    def SetCurrentDirectoryW(self, path):
        self.calls.append(("SetCurrentDirectoryW", self.read_wide(path)))
        return 1

    def GetLastError(self):
        return 0

    def MultiByteToWideChar(self, code_page, flags, data, size, out, out_size):
        if code_page != 0 or flags != 0 or size <= 0:
            raise ValueError("MultiByteToWideChar(%d, %d, size %d) is not modelled" % (code_page, flags, size))
        wide = ansi_decode(self.case["code_page"], self.read_ansi(data, size)).encode("utf-16-le")
        units = len(wide) // 2
        if not out:
            return units
        if out_size < units:
            return 0
        self.uc.mem_write(out, wide)
        return units

    def GetProcessHeap(self):
        return 0x00050000

    def HeapAlloc(self, heap, flags, size):
        # Fresh memory is zeroes, as HEAP_ZERO_MEMORY would give; nothing is reused.
        block = self.heap_next
        self.heap_next = (self.heap_next + max(size, 1) + 15) & ~15
        if self.heap_next > HEAP_BASE + HEAP_SIZE:
            return 0
        self.live_blocks += 1
        return block

    def HeapFree(self, heap, flags, block):
        if block:
            self.live_blocks -= 1
        return 1

    def CharNextA(self, position):
        pair = bytes(self.uc.mem_read(position, 2))
        if pair[0] == 0:
            return position
        lead = 0x81 <= pair[0] <= 0x9F or 0xE0 <= pair[0] <= 0xFC
        if self.case["code_page"] == 932 and lead and pair[1] != 0:
            return position + 2
        return position + 1

    def ShellExecuteW(self, owner, verb, file, parameters, directory, show):
        text = self.read_wide(parameters)
        self.calls.append(("ShellExecuteW", owner, self.read_wide(verb), self.read_wide(file),
                           text, self.read_wide(directory), show))
        return 42

    def ExitProcess(self, code):
        self.exit_code = code
        self.calls.append(("ExitProcess", code))
        self.uc.emu_stop()


def cases():
    folder = "C:\\Games\\Tovaldrine\\"
    short = b'"C:\\Games\\Tovaldrine\\tovaldrine.exe" +map c1a0 -console'
    # Arguments of every length up to a quoted pair of words, to 32,000 bytes.
    words = b' +map c1a0 -console "Tovaldrine x" -dev +set sv_cheats 1 -w 1024 -h 768 +connect 10.0.0.1:27015'
    long = b'"C:\\Games\\Tovaldrine\\tovaldrine.exe"'
    while len(long) < 32000:
        long += words
    long = long[:32000]
    # 240 UTF-16 units, nearly all double-byte folder names in code page 932.
    deep_path = ("D:" + "\\ゲームのフォルダ" * 30)[:225] + "\\tovaldrine.exe"
    return [
        {"name": "short line", "path": folder + "tovaldrine.exe", "line": short, "code_page": 1252},
        {"name": "32,000-byte line", "path": folder + "tovaldrine.exe", "line": long, "code_page": 1252},
        {"name": "240-character path", "path": deep_path, "code_page": 932,
         "line": b'"' + deep_path.encode("cp932") + b'" +map c1a0 -console'},
    ]


def run(path, case, allowed):
    with open(path, "rb") as f:
        machine = Machine(Image(f.read()), case, allowed)
    machine.run()
    return machine


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--release", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--check", action="store_true", help="fail when a ratio is over its budget")
    options = parser.parse_args()

    allowed = listed_imports()
    missing = sorted("%s!%s" % call for call in allowed if not callable(getattr(Machine, call[1], None)))
    if missing:
        print("FAIL: no stub for %s, which %s lists" % (", ".join(missing), IMPORT_LIST))
        return 1
    failures = 0
    print("%-20s %12s %12s %8s %8s" % ("input", "release", "floor", "ratio", "budget"))
    for case in cases():
        release = run(options.release, case, allowed)
        floor = run(options.floor, case, allowed)
        if release.calls != floor.calls:
            print("FAIL: %s: the release and the floor differ:\n  %r\n  %r" %
                  (case["name"], release.calls, floor.calls))
            failures += 1
        if release.exit_code != 0 or release.live_blocks != 0:
            print("FAIL: %s: exit code %d, %d heap blocks left" %
                  (case["name"], release.exit_code, release.live_blocks))
            failures += 1
        ratio = release.count / floor.count
        budget = BUDGETS[case["name"]]
        print("%-20s %12d %12d %8.2f %8.2f" % (case["name"], release.count, floor.count, ratio, budget))
        if options.check and ratio > budget:
            print("FAIL: %s: %.2f times the floor's count, over %.2f" % (case["name"], ratio, budget))
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
