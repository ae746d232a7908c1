#pragma once
// Spreadsheets of text cells written as real .xlsx files: a header row, then one row per
// record. Every export of the server (comments, poll answers) writes through here: XlsxSheet
// for rows gathered first, XlsxSheetWriter to stream rows straight to the file as they are read.
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>

struct lxw_workbook;
struct lxw_worksheet;

namespace pserver {

// Writes row by row to disk (the library's constant-memory mode): a large export never sits in
// memory as cells. Cells are UTF-8 text; a cell holds at most kMaxCellChars characters.
class XlsxSheetWriter {
public:
    static constexpr int kMaxCellChars = 32767;

    XlsxSheetWriter() = default;
    ~XlsxSheetWriter();
    XlsxSheetWriter(const XlsxSheetWriter&) = delete;
    XlsxSheetWriter& operator=(const XlsxSheetWriter&) = delete;

    // Starts the workbook at `path` with its header row (bold); false when it cannot.
    bool open(const QString& path, const QString& sheetName, const QStringList& header);
    // One row; `cells[i]` of `lengths[i]` bytes (UTF-8). False once a cell could not be written.
    bool addRow(const char* const* cells, const int* lengths, int count);
    bool addRow(const QStringList& cells);
    // Finishes the file; false (and no file left) on any failure so far.
    bool close(QString* error);

private:
    bool writeCell(int col, const char* text, int length, bool bold);

    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    void* bold_ = nullptr;
    QString path_;
    QByteArray tmpDir_;
    int row_ = 0;
    bool good_ = false;
};

// The server's local time of a moment as a sheet shows it ("2023-11-14 22:13:20"): the zone's
// offset looked up once an hour of the moments seen, the text written by hand (an export
// formats one per row, where QDateTime's formatter costs more than the rest of the row).
class ExportClock {
public:
    QByteArray text(qint64 ms);

private:
    QHash<qint64, int> offsets_;
};

class XlsxSheet {
public:
    XlsxSheet(const QString& sheetName, const QStringList& header) : sheetName_(sheetName), header_(header) {}

    void addRow(const QStringList& cells) { rows_.append(cells); }
    int rowCount() const { return int(rows_.size()); }

    // Writes the workbook to `path` (replacing a file there); false with the reason in `error`.
    bool writeTo(const QString& path, QString* error) const;
    // The workbook's bytes, written through a temporary file in `tmpDir` (the system's when
    // empty); empty with the reason in `error` on failure.
    QByteArray bytes(const QString& tmpDir, QString* error) const;
    // The same for any writing: `write` fills a writer opened on a temporary file.
    static QByteArray bytesOf(const QString& tmpDir, const std::function<bool(XlsxSheetWriter&, const QString& path)>& write,
                              QString* error);

    // An export's file made from the server's database (the one under `dataDir`, read by
    // `write` on a connection of its own) through a temporary file there, as Base64 for the
    // reply; empty with the reason in `error` on failure.
    static QByteArray base64FromDatabase(
        const QString& dataDir,
        const std::function<bool(const QString& dbPath, XlsxSheetWriter&, const QString& path, QString* error)>& write,
        QString* error);

private:
    QString sheetName_;
    QStringList header_;
    QList<QStringList> rows_;
};

}  // namespace pserver
