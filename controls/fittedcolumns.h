#pragma once
// List columns as wide as what they show: each column takes the width of its header and of its
// widest cell, so that no text is cut (a start time included); the last column takes the room left
// over, and a list too narrow for all its columns scrolls sideways.
class QTreeView;

namespace qvpvr {

// Fits view's columns now and again whenever its rows change or it is resized. Call after the
// model is set; the user can still drag a column wider until the next fit.
void fitColumns(QTreeView *view);

} // namespace qvpvr
