#pragma once
// The extension log "PNExtensionLog.txt" in the documents folder: collection misuse and
// reported errors, appended as entries of four sections. Appends from any thread are
// serialised, each entry written whole. The server client uploads and deletes the file.
#include <QtCore/QString>
#include <QtCore/QStringList>

class ExtensionLog {
public:
    // The one log of the run, named "PNExtensionLog.txt".
    static ExtensionLog& shared();

    explicit ExtensionLog(const QString& fileName);
    static ExtensionLog initWihtFilename(const QString& fileName) { return ExtensionLog(fileName); }

    QString fileName() const { return fileName_; }
    // The documents folder of the current data root joined with the file name.
    QString filePath() const;

    // "ExecptionError" / "ExecptionWorning": the caller's call stack, one frame a line.
    void appendExceptionError();
    void appendExceptionWorning();
    // "Error" / "Worning": the one text given.
    void appendError(const QString& text);
    void appendWorning(const QString& text);

    // Builds one entry, "\n<name>: <yyyy-MM-dd HH:mm:ss:SS>{" + "\n\t<line>"... + "\n}", and
    // appends it; a failed write is dropped.
    void _appendWithName(const QString& name, const QStringList& logs);
    static QString _appDocumentsDirectory();

private:
    static QStringList callStack(int skip);
    QString fileName_;
};
