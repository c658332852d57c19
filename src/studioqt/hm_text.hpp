#pragma once
// Texts and numbers of the history-match window: number cells, CSV fields, stage words and the
// workflow presets, control-file quoting and the engine's path.
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariant>

namespace studio {

// The value's number with at most 12 significant digits ('g' format).
QString numberText(const QVariant& value);
// False for a null value or a blank text; otherwise true unless the number is NaN.
bool hasNumber(const QVariant& value);
// One CSV line cut into trimmed fields as the engine cuts it: double quotes protect commas and are
// dropped.
QStringList splitCsvFields(const QString& line);

// The eleven stage words, in the order of the Stage column's choices.
const QStringList& stageNames();
// The rich-text description of a stage word; empty for any other text.
QString stageDescription(const QString& stage);
// The stage rows (stage word, options) of workflow preset index for n parameters (at least 1 is
// used) and b parallel runs.
std::vector<std::pair<QString, QString>> presetRows(int index, int parameters, int parallel);

// A control-file text between single quotes, or double quotes when it holds a single quote. A text
// holding both quote characters cannot be written: the result is empty and *ok is false.
QString quotedText(const QString& text, bool* ok);

// The history-matching engine: the setting tools/zanmatch when it names a file, else zanmatch
// beside this program, its parent folder or their "post" folders, else the bare name.
QString matchEnginePath();

}  // namespace studio
