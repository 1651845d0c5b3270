"""Reads exports back with Python's csv module and pandas, as their users do.

    check_exports.py MANIFEST

Each line of MANIFEST is: path <TAB> kind <TAB> layout <TAB> delimiter <TAB>
decimal, with kind hk, aux, dscal or spectra, layout sheet or analysis, the
delimiter tab, comma or semicolon and the decimal separator point or comma.  A sheet is read with
the documented settings: pandas.read_csv(path, sep=D, decimal=C,
skiprows=[0, 2, 3]) for hk and aux, skiprows=[0, 1, 2, 4] for dscal and
spectra, where C is the decimal separator (a full stop when it is D).  An
analysis table is read with pandas.read_csv(path) and no options.  Prints one
line per fault and exits 1 when there is any.
"""
import csv
import sys

import pandas

DELIMITERS = {"tab": "\t", "comma": ",", "semicolon": ";"}
faults = []


def fault(path, text):
    faults.append(f"{path}: {text}")


def rows_of(path, delimiter):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.reader(f, delimiter=delimiter))


def check_numeric(path, frame, skip=()):
    for column in frame.columns:
        if column in skip:
            continue
        if not pandas.api.types.is_numeric_dtype(frame[column]):
            fault(path, f"column {column!r} is not numeric: {list(frame[column][:3])}")


def check_sheet(path, kind, delimiter, decimal):
    rows = rows_of(path, delimiter)
    if kind in ("hk", "aux"):
        # title, column titles, units, empty line, data
        header = rows[1]
        data = [rows[2]] + rows[4:]
    else:
        # "... acquired from <file>", title, empty line, column titles, empty line, data
        header = rows[3]
        data = rows[5:]
        if len(rows[0]) != 1:
            fault(path, f"the first line splits into {len(rows[0])} cells")
    for number, row in enumerate(data):
        if len(row) != len(header):
            fault(path, f"row {number} has {len(row)} cells under {len(header)} titles")
            break
    skip = [0, 2, 3] if kind in ("hk", "aux") else [0, 1, 2, 4]
    frame = pandas.read_csv(path, sep=delimiter, decimal=decimal, skiprows=skip)
    if len(frame.columns) != len(header):
        fault(path, f"pandas reads {len(frame.columns)} columns, the header has {len(header)}")
    check_numeric(path, frame)


SPECTRA_COLUMNS = ["Spectrum", "Kind", "Lander time [s]", "Bin", "Counts"]


def check_analysis(path, kind):
    rows = rows_of(path, ",")
    for number, row in enumerate(rows[1:]):
        if len(row) != len(rows[0]):
            fault(path, f"row {number} has {len(row)} cells under {len(rows[0])} names")
            break
    frame = pandas.read_csv(path)
    if kind == "spectra":
        # Long: one row per spectrum and bin, whole numbers throughout.
        if list(frame.columns) != SPECTRA_COLUMNS:
            fault(path, f"columns are {list(frame.columns)}")
        for column in ("Spectrum", "Lander time [s]", "Bin", "Counts"):
            if column in frame and not pandas.api.types.is_integer_dtype(frame[column]):
                fault(path, f"column {column!r} is not whole numbers: {frame[column].dtype}")
    first = SPECTRA_COLUMNS if kind == "spectra" else [
        "Entry", "Sequence count", "Lander time [s]", "Kind"]
    if list(frame.columns[: len(first)]) != first:
        fault(path, f"first columns are {list(frame.columns[:len(first)])}")
    if any(str(c).startswith("Unnamed") for c in frame.columns):
        fault(path, f"a column has no name: {list(frame.columns)}")
    if len(set(frame.columns)) != len(frame.columns):
        fault(path, "two columns share a name")
    if len(frame) == 0:
        fault(path, "no data rows")
    check_numeric(path, frame, skip=("Kind",))


def main():
    with open(sys.argv[1], encoding="utf-8") as manifest:
        for line in manifest:
            path, kind, layout, delimiter, decimal = line.rstrip("\n").split("\t")
            delimiter = DELIMITERS[delimiter]
            decimal = "," if decimal == "comma" and delimiter != "," else "."
            try:
                if layout == "analysis":
                    check_analysis(path, kind)
                else:
                    check_sheet(path, kind, delimiter, decimal)
            except Exception as e:  # a file that does not read at all
                fault(path, f"{type(e).__name__}: {e}")
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
