#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/.

  python3 fuzz/make_seeds.py [--sample build/default/tolvane-sample]

Engine seeds: one control byte, then an old list and its difference files
separated by the bytes 1E 1E 1E (engine_fuzz.cc describes the layout). With
--sample, a short run of the project's generator is added as well.
Command-line seeds: argument vectors, the arguments separated by zero bytes.
Companion seeds: a control byte, an argument vector, the bytes 1E 1E 1E and
a listing as unzip or arc writes it (companion_fuzz.cc describes the layout).
"""

import argparse
import binascii
import os
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SEPARATOR = b"\x1e\x1e\x1e"


def lines(*texts):
    return b"".join(t + b"\r\n" for t in texts)


def nodelist(title, body):
    """A list whose first line ends with the checksum of its body."""
    data = lines(*body)
    return b"%s : %05d\r\n" % (title, binascii.crc_hqx(data, 0)) + data


def first_line(data):
    return data[:data.index(b"\n") + 1]


def weekly(old_list, title, body, commands):
    """The new list and the difference file that makes it from |old_list|."""
    new = nodelist(title, body)
    return new, first_line(old_list) + b"D1\r\nA1\r\n" + first_line(new) + lines(*commands)


def chain(weeks):
    """An old list and |weeks| difference files, each week changing a line."""
    body = [b",%d,Node_%d,Town,Sysop_%d,1-555-000-%04d,9600,XA" % (n, n, n, n) for n in range(1, 6)]
    current = nodelist(b";A List for day 100", body) + b"\x1a"
    files = [current]
    for week in range(1, weeks + 1):
        where = week % len(body)
        body = list(body)
        body[where] += b",W%d" % week
        commands = [b"C%d" % where, b"D1", b"A1", body[where], b"C%d" % (len(body) - where - 1)]
        current, diff = weekly(current, b";A List for day %d" % (100 + 7 * week), body, commands)
        files.append(diff)
    return files


def engine_seed(control, files):
    return bytes([control]) + SEPARATOR.join(files)


def engine_seeds():
    old5 = lines(b"L1", b"L2", b"L3", b"L4", b"L5")
    long_line = b"x" * 300
    header_131 = b";" + b"H" * 128 + b"\r\n"
    seeds = {
        "worked_example": engine_seed(0x00, [old5, lines(b"L1", b"D1", b"A1", b"M1", b"C2", b"D1", b"A2",
                                                          b"X", b"Y", b"C1")]),
        "one_week": engine_seed(0x55, chain(1)),
        "three_weeks": engine_seed(0xaa, chain(3)),
        "six_weeks": engine_seed(0xff, chain(6)),
        "long_lines": engine_seed(0x0f, [lines(b"L1", long_line, b"L3"),
                                         lines(b"L1", b"D1", b"A2", b"N1", long_line, b"C3")]),
        "zero_bytes": engine_seed(0x33, [lines(b"L1", b"a\x00b", b"c"),
                                         lines(b"L1", b"D1", b"A2", b"N1", b"x\x00y", b"C2")]),
        "end_mark_then_more": engine_seed(0x00, [old5, lines(b"L1", b"D1", b"A1", b"N1", b"C4", b"\x1a",
                                                              b"A1", b"after the mark")]),
        "end_mark_in_add_run": engine_seed(0x01, [old5, lines(b"L1", b"D1", b"A2", b"\x1aN1", b"N2",
                                                               b"C4")]),
        "count_forms": engine_seed(0x5a, [old5, lines(b"L1", b"D 1", b"A+1", b"N1", b"C\t2", b"Cx", b"C",
                                                       b"D-0", b"C2")]),
        "minus_one": engine_seed(0x00, [old5, lines(b"L1", b"D-1")]),
        "header_131": engine_seed(0x00, [header_131 + lines(b"a"),
                                         header_131 + lines(b"D1", b"A1", b"N1", b"C1")]),
        "header_132": engine_seed(0x00, [b";" + b"H" * 129 + b"\r\n" + lines(b"a"),
                                         b";" + b"H" * 129 + b"\r\n" + lines(b"D1", b"C1")]),
        "empty_diff": engine_seed(0x00, [old5, b""]),
        "header_only": engine_seed(0x00, [old5, lines(b"L1")]),
        "header_and_mark": engine_seed(0x00, [old5, lines(b"L1", b"\x1a")]),
        "add_first": engine_seed(0x00, [old5, lines(b"L1", b"A1", b"N0", b"D1", b"C4")]),
        "copy_first": engine_seed(0x00, [old5, lines(b"L1", b"C5")]),
        "command_error": engine_seed(0x00, [old5, lines(b"L1", b"D1", b"c4")]),
        "upper_header_wrong": engine_seed(0x00, [old5, lines(b"L1", b"D1", b"A1", b"M1", b"C4"),
                                                 lines(b"L1", b"D1", b"A1", b"Z1", b"C4")]),
        "lower_runs_short": engine_seed(0x00, [old5, lines(b"L1", b"D1", b"A1", b"M1", b"C2"),
                                               lines(b"M1", b"D1", b"A1", b"Z1", b"C4")]),
        "end_mark_first": engine_seed(0x00, [old5, lines(b"L1", b"D5", b"\x1a", b"A1", b"after the mark")]),
        "past_the_read_buffer": engine_seed(0xc3, [b"L1\r\n\x1d\x5fline of text\r\n",
                                                   lines(b"L1", b"D1", b"A1", b"N1", b"C3000", b"D2000",
                                                         b"A1088") + b"\x1d\x10added\r\n" +
                                                   lines(b"C1144")]),
        "repeated_long_line": engine_seed(0x3c, [b"L1\r\n\x1d\x08" + b"y" * 299 + b"\r\n",
                                                 lines(b"L1", b"D1", b"A1", b"N1", b"C1200")]),
    }
    return seeds


def sample_seeds(sample):
    """A small set from the project's generator: old list and two weeks."""
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([sample, "--out", out, "--friday", "2026-12-18", "--weeks", "2", "--size", "3000",
                        "--seed", "7"], check=True, capture_output=True)
        names = sorted(n for n in os.listdir(out) if n.startswith("NODE"))
        old = [n for n in names if n.startswith("NODELIST")]
        diffs = sorted((n for n in names if n.startswith("NODEDIFF")), key=lambda n: int(n[-3:]))
        files = []
        for name in old + diffs:
            with open(os.path.join(out, name), "rb") as f:
                files.append(f.read())
    return {"generated_two_weeks": engine_seed(0x96, files)}


def cmdline_seeds():
    vectors = {
        "stems_and_dirs": [b"/OLD=C:\\NET\\MYLIST.", b"/NEW=D:\\B\\Y.", b"/E=edits\\mydiff.", b"/ARCHIVE"],
        "pk_values": [b"/PK=MYX,MYA", b"/X", b"/pk=pkxarc,pkarc", b"/P=,MYA", b"/PK=MYX,"],
        "flags_and_empty": [b"-old=c:\\net\\", b"/N", b"/A=", b"/KILL=YES", b"/C", b"/EDIT="],
        "worked_specs": [b"/OLD=C:\\NET.DIR\\MY.LIST.", b"/OLD=\\MYLIST.", b"/OLD=C:MYLIST.",
                         b"/OLD=VERYLONGNAME.", b"/OLD=C:\\NET\\.", b"/OLD=NODELIST.172"],
        "archive_dir": [b"/ARCHIVE=D:\\ARC\\MYNAME.", b"/A", b"/ARCHIVE=", b"/N=OUT\\"],
        "long_dirs": [b"/NEW=" + b"D" * 64, b"/OLD=" + b"O" * 65, b"/EDIT=" + b"E" * 66,
                      b"/A=C:\\" + b"X" * 63 + b"\\"],
        "long_stem_spec": [b"/OLD=C:\\" + b"X" * 70 + b"\\MYLIST.", b"/NEW=" + b"\\" * 64 + b"S.",
                           b"/E=Z:" + b"\\Q" * 40 + b"\\D."],
        "refused": [b"/OLD=A=B", b"/OLDER=X"],
        "bridge": [b"/B", b"-bridge", b"/BRIDGE=", b"/Br", b"/K", b"/BRIDGES"],
        "bare": [b"/", b"-", b"/=X", b"FOO"],
        "zip": [b"/PK=MYX", b"/ZIP", b"-z=YES", b"/Zi", b"/PK=,MYA", b"/ZIPS"],
        "plan": [b"--plan", b"/B", b"--PLAN", b"-plan", b"--plan=x"],
    }
    return {name: b"\x00".join(args) for name, args in vectors.items()}


def zip_line(name, size=33324, mode=b"-rw-r--r--", kind=b"tx"):
    """One member line of unzip's long listing."""
    return b"%s  3.0 unx %8d %s defX 26-Apr-02 22:02 %s\n" % (mode, size, kind, name)


def zip_listing(*members):
    return (b"Archive:  x.zip\nZip file size: 11012 bytes, number of entries: %d\n" % len(members) +
            b"".join(members) + b"%d files, 33324 bytes uncompressed, 10842 bytes compressed:  67.5%%\n" % len(members))


def vms_line(name, size=33324):
    """A member line for an archive made on VMS with full access for all: no
    version field after the long protection."""
    return b"RWED,RWED,RWED  vms %8d tx defX 26-Apr-02 22:02 %s\n" % (size, name)


def arc_listing(*members, count=None, month=b"Jan"):
    stated = len(members) if count is None else count
    return (b"Name          Length    Date     \n============  ========  =========\n" +
            b"".join(b"%-12s  %8d   2 %s 26\n" % (name, size, month) for name, size in members) +
            b"        ====  ========\nTotal      %d     31443\n" % stated)


def companion_seed(control, args, listing):
    return bytes([control]) + b"\x00".join(args) + SEPARATOR + listing


def companion_seeds():
    extract = [b"/r", b"NODEDIFF.A79", b"", b"NODEDIFF.079"]
    return {
        "zip_one_member": companion_seed(0x10, extract, zip_listing(zip_line(b"NODEDIFF.079"))),
        "zip_in_folders": companion_seed(0x02, [b"/r", b"C:\\NL\\NODEDIFF.A79", b"C:\\NL", b"nodediff.079"],
                                         zip_listing(zip_line(b"readme.txt"), zip_line(b"week 79/NodeDiff.079"))),
        "zip_twice": companion_seed(0x04, extract, zip_listing(zip_line(b"NODEDIFF.079"),
                                                               zip_line(b"old/nodediff.079"))),
        "zip_link_dir_encrypted": companion_seed(0x06, extract, zip_listing(
            zip_line(b"NODEDIFF.079", 11, b"lrwxrwxrwx", b"bx"), zip_line(b"a/NODEDIFF.079", 0, b"drwxr-xr-x"),
            zip_line(b"b/NODEDIFF.079", 5, b"-rw-r--r--", b"TX"))),
        "zip_too_big": companion_seed(0x08, extract, zip_listing(zip_line(b"NODEDIFF.079", 600 << 20))),
        "zip_crlf_fat": companion_seed(0x0a, extract, b"-rw-a--     2.0 fat     1234 Bl defN 26-Apr-02 22:02 "
                                                      b"NODEDIFF.079\r\n?rw-------  2.0 unx 1 b- stor 26-Jan-01 "
                                                      b"00:00 -x[1]*.079\r\n"),
        "arc_lower_case": companion_seed(0x01, [b"/r", b"TQWNET.A02", b"TQWNET.002"],
                                         arc_listing((b"tqwnet.002", 31443))),
        "arc_twice": companion_seed(0x03, extract, arc_listing((b"NODEDIFF.079", 5), (b"nodediff.079", 7))),
        "arc_bomb": companion_seed(0x05, extract, arc_listing((b"NODEDIFF.079", 1200000000))),
        "zip_vms_alone": companion_seed(0x0c, extract, zip_listing(vms_line(b"NODEDIFF.079"))),
        "zip_vms_twin": companion_seed(0x0e, extract, zip_listing(zip_line(b"NODEDIFF.079"),
                                                                  vms_line(b"nodediff.079"))),
        "zip_count_off": companion_seed(0x12, extract, zip_listing(zip_line(b"NODEDIFF.079")).replace(
            b"entries: 1", b"entries: 2")),
        "zip_unknown_line": companion_seed(0x14, extract, zip_listing(zip_line(b"NODEDIFF.079"), b"?? odd line\n")),
        "arc_month_unknown": companion_seed(0x07, extract, arc_listing((b"NODEDIFF.079", 7), month=b"???")),
        "arc_month_twin": companion_seed(0x09, extract, arc_listing((b"NODEDIFF.079", 7), month=b"???") +
                                         arc_listing((b"nodediff.079", 5), count=0)),
        "pack_and_refused": companion_seed(0x20, [b"oc a", b"NODELIST.A79", b"NODELIST.079"], b""),
        "refused_names": companion_seed(0x22, [b"/r", b"NODEDIFF.A79", b"", b"..\\NODEDIFF.079"],
                                        zip_listing(zip_line(b"../NODEDIFF.079"))),
    }


def write_all(folder, seeds):
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sample", help="the tolvane-sample generator, for one generated seed")
    args = parser.parse_args()
    seeds = engine_seeds()
    if args.sample:
        seeds.update(sample_seeds(args.sample))
    write_all(os.path.join(HERE, "corpus", "engine"), seeds)
    write_all(os.path.join(HERE, "corpus", "cmdline"), cmdline_seeds())
    write_all(os.path.join(HERE, "corpus", "companion"), companion_seeds())


if __name__ == "__main__":
    main()
