/*
 * Streams rows of text cells into a single-sheet .xlsx workbook through libxlsxwriter, and can
 * hand the finished file back as bytes or base64. In writeSheetRows a reader thread passes packed
 * batches through a bounded queue while the calling thread alone touches the writer, so reading
 * and writing overlap with bounded memory. A writer is used in the order open, addRow, close. One
 * failed cell makes the rest of the sheet a no-op, and close then deletes the output.
 */
#include "XlsxSheet.h"

#include <cmath>

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryFile>
#include <xlsxwriter.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace pserver {

namespace {

constexpr int kMaxSheetNameChars = 31;

// Drops the characters Excel forbids in sheet names along with control characters, so "Q1/Q2"
// becomes "Q1Q2". Trimming comes after the cut because the cut itself can leave a space at the
// end. A name with nothing left becomes "Sheet1".
QString safeSheetName(const QString& name) {
    QString out;
    for (const QChar c : name)
        if (!QStringLiteral("[]:*?/\\").contains(c) && c.unicode() >= 0x20) out.append(c);
    out = out.left(kMaxSheetNameChars).trimmed();
    return out.isEmpty() ? QStringLiteral("Sheet1") : out;
}

// The longest start of the UTF-8 text within the cell limit, cut between characters.
int cellLength(const char* text, int length) {
    if (length <= XlsxSheetWriter::kMaxCellChars) return length;  // bytes bound characters
    int chars = 0, i = 0;
    while (i < length && chars < XlsxSheetWriter::kMaxCellChars) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of the UTF-8 sequence: 0x41 steps 1 byte, 0xC3 steps 2,
        // 0xE2 steps 3.
        i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        ++chars;
    }
    // A sequence broken off at the end of the text would carry i past it.
    return std::min(i, length);
}

// A bounded hand-over from the reading thread to the writing one. The reader stops early when
// the writer gives up; the writer sees the end and whether the read went to its end.
class SheetRowQueue {
public:
    bool put(SheetRows batch) {
        std::unique_lock lock(mutex_);
        // Blocks while kDepth batches are waiting, which holds a fast reader to the writer's pace.
        // Cancelling also ends the wait, otherwise a reader stuck on a full queue could never be
        // joined.
        room_.wait(lock, [&] { return cancelled_ || batches_.size() < kDepth; });
        if (cancelled_) return false;
        batches_.push_back(std::move(batch));
        ready_.notify_one();
        return true;
    }
    void finish(bool complete) {
        std::lock_guard lock(mutex_);
        finished_ = true;
        complete_ = complete;
        ready_.notify_one();
    }
    // The next batch, or nothing at the end.
    std::optional<SheetRows> take() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return finished_ || !batches_.empty(); });
        // Emptiness is tested rather than finished_, so batches queued before the end are still
        // delivered.
        if (batches_.empty()) return std::nullopt;
        SheetRows out = std::move(batches_.front());
        batches_.pop_front();
        room_.notify_one();
        return out;
    }
    void cancel() {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        room_.notify_all();
    }
    bool complete() {
        std::lock_guard lock(mutex_);
        return complete_;
    }

private:
    static constexpr size_t kDepth = 4;
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    std::deque<SheetRows> batches_;
    bool finished_ = false, complete_ = false, cancelled_ = false;
};

}  // namespace

// Packs one row into the shared buffer, keeping offsets instead of pointers because bytes_ may
// move as it grows. Cells "ab", "" and "c" in a new batch start at 0, 3 and 4, each followed by a
// NUL that lets writeCell pass the text on without copying. A null cell must come with length 0.
void SheetRows::add(const char* const* cells, const int* lengths) {
    for (int c = 0; c < cellsPerRow_; ++c) {
        starts_.push_back(int(bytes_.size()));
        lengths_.push_back(lengths[c]);
        bytes_.append(cells[c] ? cells[c] : "", lengths[c]);
        bytes_.append('\0');
    }
}

// Fills cells, which needs room for cellsPerRow_ pointers, and points lengths at the row's own
// slice. Both refer to memory inside the batch and hold only while it lives unchanged.
void SheetRows::row(int r, const char** cells, const int** lengths) const {
    const size_t first = size_t(r) * size_t(cellsPerRow_);
    for (int c = 0; c < cellsPerRow_; ++c) cells[c] = bytes_.constData() + starts_[first + size_t(c)];
    *lengths = lengths_.data() + first;
}

// Hands a full batch to put_ and carries on with an empty one of the same width. False means the
// receiver refused the batch, so the caller should stop reading.
bool SheetRowBatcher::add(const char* const* cells, const int* lengths) {
    batch_.add(cells, lengths);
    if (batch_.rowCount() < SheetRows::kRowsPerBatch) return true;
    const int cellsPerRow = batch_.cellsPerRow();
    return put_(std::exchange(batch_, SheetRows(cellsPerRow)));
}

// Sends the last, partly filled batch. Without this call after the final add, those rows would be
// lost; with no rows pending it succeeds without calling put_.
bool SheetRowBatcher::finish() {
    const int cellsPerRow = batch_.cellsPerRow();
    return batch_.rowCount() == 0 || put_(std::exchange(batch_, SheetRows(cellsPerRow)));
}

// Runs read on its own thread, so whatever it captures must be usable there. It returns true only
// if read reported success and every row was written. The failure text is set for a failed read
// only; a failed cell is reported by the writer's close.
bool writeSheetRows(XlsxSheetWriter& writer, int cellsPerRow,
                    const std::function<bool(const std::function<bool(SheetRows&&)>& put)>& read, QString* failure) {
    SheetRowQueue queue;
    std::thread reader([&queue, &read] {
        queue.finish(read([&queue](SheetRows&& rows) { return queue.put(std::move(rows)); }));
    });
    bool written = true;
    std::vector<const char*> cells(size_t(std::max(cellsPerRow, 1)));
    while (std::optional<SheetRows> batch = queue.take()) {
        for (int r = 0; written && r < batch->rowCount(); ++r) {
            const int* lengths = nullptr;
            batch->row(r, cells.data(), &lengths);
            written = writer.addRow(cells.data(), lengths, cellsPerRow);
        }
        if (!written) {
            queue.cancel();  // the reader stops at its next hand-over
            break;
        }
    }
    // Joining first guarantees that finish has run, so complete() gives the final answer even
    // after a cancel.
    reader.join();
    const bool complete = queue.complete();
    if (!complete && written && failure) *failure = QStringLiteral("cannot read the rows");
    return complete && written;
}

// Formats epoch milliseconds as local time. The UTC offset is looked up once per hour of data and
// cached, sparing a time zone query for each row.
QByteArray ExportClock::text(qint64 ms) {
    const qint64 hour = ms / 3'600'000;
    auto it = offsets_.constFind(hour);
    if (it == offsets_.constEnd())
        it = offsets_.insert(hour, QDateTime::fromMSecsSinceEpoch(hour * 3'600'000).offsetFromUtc());
    const qint64 secs = ms / 1000 + *it;
    // Division rounds down so that times before 1970 land on the right day: secs = -1 gives day -1
    // and inDay 86399, that is 1969-12-31 23:59:59.
    const qint64 days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
    const qint64 inDay = secs - days * 86400;
    const QDate date = QDate(1970, 1, 1).addDays(days);
    char out[32];
    const int n = std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(), date.day(),
                                int(inDay / 3600), int(inDay / 60 % 60), int(inDay % 60));
    return QByteArray(out, n);
}

// A book still open is finished here, which also frees it; any error goes unreported.
XlsxSheetWriter::~XlsxSheetWriter() {
    if (book_) close(nullptr);
}

bool XlsxSheetWriter::open(const QString& path, const QString& sheetName, const QStringList& header) {
    path_ = path;
    tmpDir_ = QFile::encodeName(QFileInfo(path).absolutePath());
    lxw_workbook_options options{};
    // In this mode the library keeps only the current row in memory, so rows must be written from
    // top to bottom.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpDir_.data();
    book_ = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book_) return false;
    sheet_ = workbook_add_worksheet(book_, safeSheetName(sheetName).toUtf8().constData());
    lxw_format* bold = workbook_add_format(book_);
    format_set_bold(bold);
    bold_ = bold;
    good_ = sheet_ != nullptr;
    for (int c = 0; good_ && c < header.size(); ++c) {
        const QByteArray text = header[c].toUtf8();
        good_ = writeCell(c, text.constData(), int(text.size()), true);
    }
    // Data starts on the second row even when the header is empty.
    row_ = 1;
    return good_;
}

bool XlsxSheetWriter::writeCell(int col, const char* text, int length, bool bold) {
    if (length <= 0) return true;  // an empty cell is left blank
    const int kept = cellLength(text, length);
    lxw_format* format = bold ? static_cast<lxw_format*>(bold_) : nullptr;
    // Header cells stay text even in number columns. In those columns "12.5" is stored as a
    // number, while "n/a" or "nan" falls through to be written as text.
    if (!bold && numberColumns_.contains(col)) {
        bool number = false;
        const double value = QByteArray::fromRawData(text, length).toDouble(&number);
        if (number && std::isfinite(value))
            return worksheet_write_number(sheet_, lxw_row_t(row_), lxw_col_t(col), value, nullptr) == LXW_NO_ERROR;
    }
    // The library takes NUL-terminated text: copied only when the cell was cut.
    if (kept == length && text[length] == '\0')
        return worksheet_write_string(sheet_, lxw_row_t(row_), lxw_col_t(col), text, format) == LXW_NO_ERROR;
    // The copy supplies the terminating NUL at the point of the cut.
    const QByteArray cell(text, kept);
    return worksheet_write_string(sheet_, lxw_row_t(row_), lxw_col_t(col), cell.constData(), format) == LXW_NO_ERROR;
}

// good_ stays false after the first failure, so later calls write nothing and return false.
bool XlsxSheetWriter::addRow(const char* const* cells, const int* lengths, int count) {
    for (int c = 0; good_ && c < count; ++c) good_ = writeCell(c, cells[c], lengths[c], false);
    ++row_;
    return good_;
}

// Must be called for the file to be complete, since the library assembles the .xlsx only on
// closing. After any failure the output is removed, so no partial workbook remains. With no open
// book, including on a second call, it returns false.
bool XlsxSheetWriter::close(QString* error) {
    if (!book_) {
        if (error) *error = QStringLiteral("cannot create the workbook");
        return false;
    }
    const lxw_error closed = workbook_close(book_);  // frees the book in every case
    book_ = nullptr;
    sheet_ = nullptr;
    if (!good_ || closed != LXW_NO_ERROR) {
        if (error) *error = good_ ? QString::fromUtf8(lxw_strerror(closed)) : QStringLiteral("cannot write a cell");
        QFile::remove(path_);
        return false;
    }
    return true;
}

// Reserves a unique temporary name, lets write fill that path, then reads it back. The callback
// has to open and close the writer itself before returning true, and to report its own errors.
// Failure gives an empty array.
QByteArray XlsxSheet::bytesOf(const QString& tmpDir,
                              const std::function<bool(XlsxSheetWriter&, const QString& path)>& write, QString* error) {
    const QString dir = tmpDir.isEmpty() ? QDir::tempPath() : tmpDir;
    QTemporaryFile holder(dir + QStringLiteral("/export-XXXXXX.xlsx"));
    if (!holder.open()) {
        if (error) *error = holder.errorString();
        return {};
    }
    const QString path = holder.fileName();
    holder.close();
    // Declared after holder so that it is destroyed first: a book left open is closed before
    // holder deletes the file.
    XlsxSheetWriter writer;
    if (!write(writer, path)) return {};
    QFile written(path);
    if (!written.open(QIODevice::ReadOnly)) {
        if (error) *error = written.errorString();
        return {};
    }
    return written.readAll();
}

// The temporary workbook is placed in dataDir beside the database. An empty result from bytesOf
// stays empty in base64, so callers can still recognise failure.
QByteArray XlsxSheet::base64FromDatabase(
    const QString& dataDir,
    const std::function<bool(const QString& dbPath, XlsxSheetWriter&, const QString& path, QString* error)>& write,
    QString* error) {
    const QString dbPath = QDir(dataDir).filePath(QStringLiteral("server.sqlite"));
    return bytesOf(
               dataDir, [&](XlsxSheetWriter& writer, const QString& path) { return write(dbPath, writer, path, error); },
               error)
        .toBase64();
}

}  // namespace pserver
