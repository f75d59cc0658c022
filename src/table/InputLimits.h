#pragma once
// How much the command line takes from a table or a list that anyone may have
// written: each input is refused in words as soon as it passes its limit,
// while it is read, so that a small file that claims to be huge (a cell
// repeated millions of times, an endless line) never makes memory grow.
#include <QString>
#include <QtGlobal>

#include "plan/FileChanges.h"

namespace vm::table::limits {

constexpr qint64 kMiB = 1024 * 1024;

// A table file, CSV or spreadsheet, as it lies on disk. A table of ten
// thousand files with a few KiB of text each stays far below it.
inline constexpr qint64 kTableFileBytes = 64 * kMiB;

// A spreadsheet table's content.xml once inflated: spreadsheet programs wrap
// each cell in a few hundred bytes of markup, so it may be several times the
// text the cells hold.
inline constexpr qint64 kTableXmlBytes = 256 * kMiB;

// Rows and columns of a table, as the largest sheets of spreadsheet programs
// have them (1,048,576 rows, 16,384 columns): a table beyond them could not
// have come from one.
inline constexpr qint64 kTableRows = 1'048'576;
inline constexpr qint64 kTableColumns = 16'384;

// Cells of a whole table, repeats counted out: a million files with four
// properties each. Held in memory, each costs a few dozen bytes.
inline constexpr qint64 kTableCells = 4 * 1'048'576;

// What one file's properties may take once written as XML (UTF-8, with the
// characters XML writes as entities counted as their entities). The
// built-in engine reads a property part of at most 16 MiB back
// (kMaxInflatedXml) and refuses anything larger as a ZIP bomb; the MiB left
// holds the markup and what else the part says (generator, dates,
// statistics). Below it, whatever a file holds exports and imports whole.
inline constexpr qint64 kPropertyBytes = 15 * kMiB;

// One name of a --files-from list: Linux opens no path longer than PATH_MAX
// (4096 bytes with its closing NUL).
inline constexpr qint64 kListEntryBytes = 4095;

// Entries of a --files-from list, empty ones counted too, so that an endless
// list of NULs ends: ten times the files of a large folder tree.
inline constexpr qint64 kListEntries = 10'000'000;

// The bytes `text` takes in a property part: UTF-8, with the entity XML
// writes for a character where it needs one (&amp;, &lt;, &gt;, &#13;; &quot;
// and &apos; counted wherever they stand, names being attributes).
qint64 StoredBytes(const QString& text);
// What the texts of edits take in a file's properties.
qint64 StoredBytes(const plan::Edits& edits);

}  // namespace vm::table::limits
