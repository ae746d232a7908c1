#pragma once
// One spreadsheet of text cells written as a real .xlsx file: a header row, then one row per
// record. Every export of the server (comments, poll answers) writes through here.
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace pserver {

class XlsxSheet {
public:
    // The header is the first row; `sheetName` is cut to what a sheet name may hold.
    XlsxSheet(const QString& sheetName, const QStringList& header);

    void addRow(const QStringList& cells) { rows_.append(cells); }
    int rowCount() const { return int(rows_.size()); }

    // Writes the workbook to `path` (replacing a file there); false with the reason in `error`.
    bool writeTo(const QString& path, QString* error) const;
    // The workbook's bytes, written through a temporary file in `tmpDir` (the system's when
    // empty); empty with the reason in `error` on failure.
    QByteArray bytes(const QString& tmpDir, QString* error) const;

    // A cell holds at most this many characters; longer texts are cut.
    static constexpr int kMaxCellChars = 32767;

private:
    QString sheetName_;
    QStringList header_;
    QList<QStringList> rows_;
};

}  // namespace pserver
