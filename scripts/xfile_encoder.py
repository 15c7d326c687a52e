"""The binary .x encoding shared by the generators (Python 3 standard library).

BinaryWriter writes the tokens of the binary form; text_to_binary turns the body of a text .x file into the binary
form token by token; mszip wraps a payload in the compressed form.
"""
import re
import struct
import zlib

# Tokens of the binary form.
TOK_NAME, TOK_STRING, TOK_INTEGER, TOK_GUID, TOK_INTEGER_LIST, TOK_FLOAT_LIST = 1, 2, 3, 5, 6, 7
TOK_OBRACE, TOK_CBRACE, TOK_SEMICOLON, TOK_TEMPLATE = 10, 11, 20, 31
TYPES = {b"WORD": 40, b"DWORD": 41, b"FLOAT": 42, b"DOUBLE": 43, b"CHAR": 44, b"UCHAR": 45, b"SWORD": 46,
         b"SDWORD": 47, b"VOID": 48, b"LPSTR": 49, b"UNICODE": 50, b"CSTRING": 51, b"ARRAY": 52}
PUNCT = {b"{": 10, b"}": 11, b"[": 14, b"]": 15, b"<": 16, b">": 17, b".": 18}


def _raw(s):
    return s if isinstance(s, bytes) else s.encode("latin-1")


class BinaryWriter:
    def __init__(self, header=b""):
        self.out = bytearray(header)

    def tok(self, t):
        self.out += struct.pack("<H", t)

    def name(self, s):
        raw = _raw(s)
        self.out += struct.pack("<HI", TOK_NAME, len(raw)) + raw

    def string(self, s):
        raw = _raw(s)
        self.out += struct.pack("<HI", TOK_STRING, len(raw)) + raw + struct.pack("<H", TOK_SEMICOLON)

    def integer(self, value):
        self.out += struct.pack("<HI", TOK_INTEGER, value)

    def guid(self, text):
        h = _raw(text).strip(b"<>").replace(b"-", b"").decode()
        d1, d2, d3, rest = int(h[0:8], 16), int(h[8:12], 16), int(h[12:16], 16), bytes.fromhex(h[16:])
        self.out += struct.pack("<H", TOK_GUID) + struct.pack("<IHH", d1, d2, d3) + rest

    def ints(self, values):
        self.out += struct.pack("<HI%dI" % len(values), TOK_INTEGER_LIST, len(values), *values)

    def floats(self, values, doubles=False):
        self.out += struct.pack("<HI%d%s" % (len(values), "d" if doubles else "f"), TOK_FLOAT_LIST, len(values),
                                *values)

    def open(self, template, name=None):
        self.name(template)
        if name:
            self.name(name)
        self.tok(TOK_OBRACE)

    def close(self):
        self.tok(TOK_CBRACE)

    def data(self):
        return bytes(self.out)


TOKEN = re.compile(rb"""
    (?P<space>[\s;,]+|//[^\n]*|\#[^\n]*)
  | (?P<string>"[^"]*")
  | (?P<guid><[0-9A-Fa-f-]+>)
  | (?P<float>[-+]?(?:\d+\.\d*|\.\d+|\d+)[eE][-+]?\d+|[-+]?(?:\d+\.\d*|\.\d+))
  | (?P<int>\d+)
  | (?P<name>[A-Za-z0-9_-]+)
  | (?P<punct>[{}\[\]<>.])
""", re.X)


def text_to_binary(text, doubles):
    """The binary form of a text .x body (after its 16-byte header). Numbers written with a '.' or an exponent
    become float lists, the others integer lists; runs of numbers of one kind share one list, as exporters write
    them."""
    w = BinaryWriter()
    run_kind, run = None, []

    def flush():
        nonlocal run_kind, run
        if run_kind == "int":
            w.ints(run)
        elif run_kind == "float":
            w.floats(run, doubles)
        run_kind, run = None, []

    template_depth = None  # brace depth inside a template declaration
    depth = 0
    pos = 0
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            raise SystemExit("cannot convert byte %d: %r" % (pos, text[pos:pos + 20]))
        pos = m.end()
        kind, value = m.lastgroup, m.group()
        if kind == "space":
            if template_depth is not None and b";" in value:
                flush()
                w.tok(TOK_SEMICOLON)
            continue
        if kind in ("int", "float"):
            if template_depth is not None:
                flush()
                w.integer(int(value))
                continue
            if run_kind != kind:
                flush()
                run_kind = kind
            run.append(int(value) if kind == "int" else float(value))
            continue
        flush()
        if kind == "string":
            w.string(value[1:-1])
        elif kind == "guid":
            w.guid(value)
        elif kind == "name":
            if value.lower() == b"template":
                w.tok(TOK_TEMPLATE)
                template_depth = depth
            elif template_depth is not None and value.upper() in TYPES:
                w.tok(TYPES[value.upper()])
            else:
                w.name(value)
        else:
            w.tok(PUNCT[value])
            if value == b"{":
                depth += 1
            elif value == b"}":
                depth -= 1
                if template_depth is not None and depth == template_depth:
                    template_depth = None
    flush()
    return w.data()


def mszip(header, payload, chunk=512):
    """The compressed form: the header, the size of the whole uncompressed file, then deflate chunks of `chunk`
    bytes, each with the previous chunk as its dictionary (the deflate history crosses chunk boundaries)."""
    out = bytearray(header + struct.pack("<I", 16 + len(payload)))
    previous = b""
    for start in range(0, len(payload), chunk):
        piece = payload[start:start + chunk]
        z = zlib.compressobj(9, zlib.DEFLATED, -15, zdict=previous) if previous else \
            zlib.compressobj(9, zlib.DEFLATED, -15)
        packed = z.compress(piece) + z.flush()
        out.extend(struct.pack("<HH", len(piece), len(packed) + 2) + b"CK" + packed)
        previous = piece
    return bytes(out)
