#pragma once

class QLabel;
class QString;

// Shows text on one line of label: in the label's own font when it fits the label's room, else in
// a smaller one down to 18 px, and only then cut with "…" at its end, so that what shows is the
// whole text or visibly a part of it, never a clipped run that reads as another value. Measured
// with the label's font and contents rect as they are now. The smaller size goes into the label's
// style sheet (a list of declarations, as the form's are), so that a new polish keeps it; the
// first call takes the sheet as the label's own.
void setFittedText(QLabel *label, const QString &text);
