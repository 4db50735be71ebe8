"""The screens of diskcat: their texts and positions, and waits for each of them."""

from screen import Style

NORMAL = Style(fg="92", bg="40")                 # bright green on black
WARNING = Style(fg="93", bg="40", blink=True)    # blinking bright yellow on black

CREATING = "Creating temp files for program use......"
FIRST_PROMPT = "......Insert diskette into Drive A: and Press C to Continue."
EXIT_HINT = "......Press E to EXIT."
PROCESSING = "......Processing Disk Information......"
LAST_DISK = "Last Disk Read......"
NEXT_PROMPT = "......Insert next diskette into Drive A: and Press C to Continue."
READ_FAILURE = "There was a problem reading the diskette......."
ALREADY_PROCESSED = "!!!! This disk has already been processed !!!!"
PROCESSED_RENAME = "If you need to rename this diskette, please press R"
PROCESSED_CONTINUE = "or press C to continue."
MASTER_OVERWRITE = "If you would wish to overwrite existing disk information"
MASTER_CHOICES = "then press O to overwrite or S to skip this disk or R to rename."
NO_LABEL = "This Disk has no label.  Would you like to assign one now?"
NO_LABEL_CHOICES = "Press A to assign volume name or S to skip this Disk."
LABEL_QUESTION = "Volume label (11 characters, ENTER for none)? "


def master_hit(tail):
    return "!!!! " + tail + " Already contains Volume Name !!!!"


def wait_first_prompt(term):
    term.wait_for_row(8, FIRST_PROMPT)
    term.wait_for_row(10, EXIT_HINT)


def wait_next_prompt(term, name):
    """Waits for the next-diskette prompt and checks the name shown under "Last Disk Read......"."""
    # The prompt of the diskette before may still be on the screen: wait for this diskette's name.
    def shown(rows):
        return rows[8] == NEXT_PROMPT and rows[10] == EXIT_HINT and rows[6] == name
    term.wait_until(lambda: shown(term.rows()), "the next-diskette prompt under %r" % name)
    rows = term.rows()
    assert rows[4] == LAST_DISK, term.dump()
    assert rows[5] == "", term.dump()


def wait_master_dialog(term, tail):
    """Waits for the master-catalogue dialog, drawn over the processing screen."""
    term.wait_for_row(15, master_hit(tail), column=15)
    term.wait_for_row(19, MASTER_OVERWRITE, column=12)
    term.wait_for_row(20, MASTER_CHOICES, column=8)
    assert term.rows()[9] == PROCESSING, term.dump()


def wait_processed_dialog(term):
    """Waits for the already-processed dialog, drawn over the processing screen."""
    term.wait_for_row(15, ALREADY_PROCESSED, column=17)
    term.wait_for_row(19, PROCESSED_RENAME, column=15)
    term.wait_for_row(20, PROCESSED_CONTINUE, column=29)
    assert term.rows()[9] == PROCESSING, term.dump()


def wait_listing(term, listing):
    """Waits for a prepared catalogue listing (bytes) printed from row 1.

    A listing of 24 lines or more has scrolled: its last 23 lines are on rows 1 to 23.
    """
    lines = listing.decode("latin-1").split("\r\n")[:-1]
    shown = lines if len(lines) < 24 else lines[-23:]
    term.wait_until(lambda: term.rows()[:len(shown)] == shown, "the listing %r" % shown)
    return len(shown)


def style_of(term, row, column, length):
    """The one style of a run of cells, or the set of styles when they differ."""
    styles = {cell.style for cell in term.cells()[row - 1][column - 1:column - 1 + length]}
    return styles.pop() if len(styles) == 1 else styles


def relabel(term, label):
    """Answers the interpreter's label question with label and Enter."""
    term.wait_for_text(LABEL_QUESTION.rstrip())  # the capture drops trailing blanks
    term.type(label)
    term.press("Enter")
