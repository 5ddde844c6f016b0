#!/usr/bin/env python3
"""Writes the seed corpora from the inputs of the test tables. Run once after
changing the tables; the files are committed."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))

scan_inputs = {
    "cos_60": b"cos 60\n",
    "sin_30_rest": b"sin 30 tng 45\n",
    "crlf": b"cos 30\r\nrest",
    "infinity": b"cos infinity\n",
    "nana": b"cos nana",
    "minus_nan": b"cos -nan",
    "abc": b"cos 12abc",
    "two_points": b"cos 1.2.3\n",
    "lines": b"\n\n  cos\n\n\t60\n",
    "nbsp": b"cos\xc2\xa060",
    "ideographic": b"cos\xe3\x80\x8060",
    "zero_width": b"cos\xe2\x80\x8b30\n",
    "bom": b"\xef\xbb\xbfcos 30\n",
    "stray_ff": b"co\xffs 30\n",
    "nul": b"cos\x00 30",
    "truncated_utf8": b"cos\xe3\x80 30",
    "four_byte": b"\xf0\x9f\x98\x80 1\n",
    "empty": b"",
    "blank": b" \n\t ",
    "keyword_only": b"cos",
    "hex": b"sin 0x1.8p1 ",
    "hex_upper": b"sin 0X1P4 ",
    "hex_no_p": b"sin 0x10 ",
    "power_of_two": b"tng 1.5p3 ",
    "power_upper": b"tng 1.5P3 ",
    "power_tie": b"tng 1p-1075 ",
    "power_sub": b"tng 1.5p-1075 ",
    "power_two_roundings": b"tng 1.4999999999999999999p-1074 ",
    "power_subnormal_part": b"tng 0." + b"0" * 319 + b"1p1000 ",
    "power_zero_part": b"tng 0." + b"0" * 400 + b"1p2000 ",
    "power_infinity": b"tng -1p1024 ",
    "underscore": b"ctng 1_000 ",
    "underscore_bad": b"ctng 1__0 ",
    "underscore_p": b"ctng 1_0p3 ",
    "exponent_underscore": b"cos 1e1_0 ",
    "overflow": b"cos 1e400 ",
    "underflow": b"cos -1e-400 ",
    "max": b"cos 1.7976931348623157e308 ",
    "min_sub": b"cos 4.9e-324 ",
    "halfway": b"cos 9007199254740993 ",
    "long_exponent": b"cos 1e0000000000000000005 ",
    "inf_upper": b"sin -INF\n",
    "lone_sign": b"cos + ",
    "double_sign": b"cos --5 ",
    "exponent_no_digits": b"cos 12e+ ",
    "dot": b"cos .5 ",
    "trailing_dot": b"cos 5. ",
    "hex_prefix_zero": b"cos 00x1p4",
    "exponent_then_p": b"cos 1.5e3p2",
    "info": b"cos info",
    "na5": b"cos na5 ",
}

# The doubles of the number text table and its edge cases, as bit patterns.
def bits(value):
    return struct.pack("<d", value)

number_inputs = {
    "zero": bits(0.0),
    "negative_zero": bits(-0.0),
    "45": bits(45.0),
    "half": bits(0.5),
    "point3": bits(0.1 + 0.2),
    "1e5": bits(100000.0),
    "999999": bits(999999.0),
    "1e6": bits(1000000.0),
    "1234567": bits(1234567.0),
    "123456_789": bits(123456.789),
    "1e-4": bits(0.0001),
    "1e-5": bits(0.00001),
    "radian_0_01": bits(0.01 * 0.017453292519943295),
    "1e21": bits(1e21),
    "min_subnormal": struct.pack("<Q", 1),
    "max_finite": struct.pack("<Q", 0x7FEFFFFFFFFFFFFF),
    "tie_2_50": bits(2.0**50 + 0.25),
    "infinity": struct.pack("<Q", 0x7FF0000000000000),
    "negative_infinity": struct.pack("<Q", 0xFFF0000000000000),
    "nan": struct.pack("<Q", 0x7FF8000000000000),
    "negative_nan": struct.pack("<Q", 0xFFF8000000000001),
    "min_normal": struct.pack("<Q", 0x0010000000000000),
}

for target, inputs in (("scan_operands", scan_inputs),
                       ("number_text", number_inputs)):
    directory = os.path.join(here, "corpus", target)
    os.makedirs(directory, exist_ok=True)
    for name, data in inputs.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)
