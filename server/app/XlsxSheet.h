#pragma once
// Spreadsheets of text cells written as real .xlsx files: a header row, then one row per
// record. Every export of the server (comments, poll answers) writes through here:
// XlsxSheetWriter streams rows straight to the file as they are read, XlsxSheet makes the file's
// bytes for the reply.
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>
#include <vector>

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
    // The column (from 0) holds figures: a cell there that reads as a number is written as
    // one, so that the sheet sums and sorts it; any other text stays text.
    void setNumberColumn(int col) { numberColumns_.insert(col); }
    // Finishes the file; false (and no file left) on any failure so far.
    bool close(QString* error);

private:
    bool writeCell(int col, const char* text, int length, bool bold);

    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    void* bold_ = nullptr;
    QString path_;
    QByteArray tmpDir_;
    QSet<int> numberColumns_;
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

// Rows as read, handed from a reading thread to the writing one: every cell NUL-terminated in
// one buffer, so that the sheet takes them without copies.
class SheetRows {
public:
    static constexpr int kRowsPerBatch = 512;
    explicit SheetRows(int cellsPerRow) : cellsPerRow_(cellsPerRow) {}

    int cellsPerRow() const { return cellsPerRow_; }
    int rowCount() const { return int(lengths_.size()) / cellsPerRow_; }
    // One row of cellsPerRow() cells, `cells[i]` of `lengths[i]` bytes (null: empty).
    void add(const char* const* cells, const int* lengths);
    // Row r's cells and their lengths, as XlsxSheetWriter::addRow takes them.
    void row(int r, const char** cells, const int** lengths) const;

private:
    int cellsPerRow_;
    QByteArray bytes_;
    std::vector<int> starts_, lengths_;
};

// The reading side's batches: rows gathered into batches of SheetRows::kRowsPerBatch, each handed
// over with `put` as it fills, the last one by finish().
class SheetRowBatcher {
public:
    SheetRowBatcher(int cellsPerRow, const std::function<bool(SheetRows&&)>& put)
        : put_(put), batch_(cellsPerRow) {}
    // False once a hand-over failed (the writing stopped): the reader should stop too.
    bool add(const char* const* cells, const int* lengths);
    bool finish();

private:
    const std::function<bool(SheetRows&&)>& put_;
    SheetRows batch_;
};

// The export's rows read by `read` on a thread of its own (with a read-only connection of its
// own to the database), while this thread writes the rows already read to the writer (opened already): the
// read and the sheet overlap instead of taking turns. `read` hands its rows over with `put`
// (false once the writing stopped: it should stop too) and answers whether it read to the end.
// False when either side failed; a read that did not end says so in `failure`.
bool writeSheetRows(XlsxSheetWriter& writer, int cellsPerRow,
                    const std::function<bool(const std::function<bool(SheetRows&&)>& put)>& read, QString* failure);

// An export's file as bytes: written by a writer opened on a temporary file, then read back.
class XlsxSheet {
public:
    // `write` fills a writer opened on a temporary file in `tmpDir` (the system's when empty);
    // the file's bytes, empty with the reason in `error` on failure.
    static QByteArray bytesOf(const QString& tmpDir, const std::function<bool(XlsxSheetWriter&, const QString& path)>& write,
                              QString* error);

    // An export's file made from the server's database (the one under `dataDir`, read by
    // `write` on a connection of its own) through a temporary file there, as Base64 for the
    // reply; empty with the reason in `error` on failure.
    static QByteArray base64FromDatabase(
        const QString& dataDir,
        const std::function<bool(const QString& dbPath, XlsxSheetWriter&, const QString& path, QString* error)>& write,
        QString* error);
};

}  // namespace pserver
