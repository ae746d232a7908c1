#pragma once
// Rows a full disk kept out of the databases (calls, positions) wait in memory with the store
// that holds them, which writes them once the disk takes them again. Before the app quits and
// before a sign-out deletes the user's files, every holder writes what it holds at once; what
// it still cannot write is lost, which its holder says in the log and the user is told once,
// with the notice the object store gives for its own lost changes.
#include <QtCore/QString>

#include <functional>

namespace HeldRows {

enum class Moment {
    Quit,     // nothing held in memory outlives it
    SignOut,  // the user's own files are deleted next; rows held for other files may wait on
};

// Writes what the holder holds; answers how many rows it had to give up.
using Writer = std::function<qsizetype(Moment)>;

// One writer per owner; a second registration of the owner replaces the first.
void addWriter(const void* owner, Writer writer);
void removeWriter(const void* owner);
// Runs every writer. False, the user told, when rows were lost.
bool writeAll(Moment moment);

}  // namespace HeldRows
