#pragma once
// Whether the chapter database file can be used, kept, or must make way for a fresh one; the one place
// that judges the file at start-up, when a fresh one arrives and when the chapter list opens it.
//
// The file is opened as SQLite opens it, so a rollback journal left by a power cut during a commit is
// rolled back before anything is judged. A file SQLite reads as damaged is kept aside under
// "<name>.damaged" (or the next free "<name>.damaged.N") with its journal files; a file that cannot be
// opened at all (no permission, a read error, a lock held elsewhere) is reported and never replaced.
// Whenever a database file gives up its name, its "-journal", "-wal" and "-shm" files go with it: left
// behind, SQLite would play them into the file that takes the name next.

#include <string>

namespace client {

enum class DatabaseState {
    Missing,     // no file under the name
    Empty,       // a file of no bytes: a database with nothing in it
    Sound,       // a database that passes SQLite's quick check, whose chapter table (if any) has every column
    Damaged,     // SQLite reads it as no database or a damaged one, or its chapter table lacks columns
    Unreadable,  // it cannot be opened or read here; nothing is known of its content
};

struct DatabaseCheck {
    DatabaseState state = DatabaseState::Missing;
    // What SQLite or the file system said, for the technical tail of a notice; empty when sound.
    std::string reason;
};

// Judges the database file at path. May change the file only as SQLite itself does when it opens one
// (rolling back a hot journal). Never throws.
DatabaseCheck CheckChapterDatabase(const std::string& path);

// Keeps the file at path, with its journal files, as path + ".damaged" (and its journal files), or,
// where an earlier set stands, as path + ".damaged.2", ".3" and so on: no set is ever replaced. Returns
// the name it is kept under, empty when no file stands at path. Throws std::filesystem::filesystem_error.
std::string SetDatabaseAside(const std::string& path);

// Makes room for a new database file under path: a sound database standing there is kept (false: the
// new file must not take the name); a damaged one is set aside; what is left of a missing or empty
// one's journal files is removed. An unreadable one is kept as well. Throws
// std::filesystem::filesystem_error.
bool MakeRoomForDatabase(const std::string& path);

// What the student is told of a check of the file at path, in the interface's words: a damaged file
// kept aside (freshOnItsWay: a new one is being fetched now, else the next start fetches it), or a
// file that cannot be opened, with the path and the reason. Empty for the other states.
// aside: the name a damaged file was kept under, when not path + ".damaged".
std::string DatabaseNotice(const std::string& path, const DatabaseCheck& check, bool freshOnItsWay,
                           const std::string& aside = {});

// Sets a damaged file aside and returns the notice for it; when it cannot be set aside, it stays and
// the notice says it cannot be used; when it is gone already (set aside by another client), nothing.
std::string SetAsideWithNotice(const std::string& path, const DatabaseCheck& check, bool freshOnItsWay);

// Shows notice in the message box (nothing for an empty text) and remembers it for the run. Main
// thread.
void TellDatabaseNotice(const std::string& notice);
// Whether notice was told already in this run: a file that cannot be opened stays as it is, and the
// chapter list, which looks at the database at every class, tells it only once. Main thread.
bool DatabaseNoticeTold(const std::string& notice);

}  // namespace client
