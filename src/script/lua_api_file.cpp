// file_*: the scripts' files. Reads go through the storage search order, writes to the
// writable directory only. A name that would lead out of its container is refused (the
// storage logs it) and the call fails as the function reports failure - file_load with its
// Lua error, file_save with false, the others with false, 0 or an empty table - so a script
// can handle it; a refusal or a failed write never ends the game by itself.
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "diag/log.h"
#include "formats/string_table.h"
#include "script/lua_api_args.h"
#include "script/lua_api_system.h"
#include "script/lua_base.h"
#include "script/lua_guard.h"
#include "storage/file_system_container.h"
#include "storage/os_files.h"
#include "storage/scramble.h"
#include "storage/storage.h"
#include "storage/storage_path.h"

namespace quib {
namespace {

// The path argument at index, or an empty name when it is not a string.
std::string_view NameArgument(lua_State* state, int index) {
  size_t length = 0;
  const char* name = ApiArgString(state, index, &length);
  return name ? std::string_view(name, length) : std::string_view();
}

// file_load_lua (path) -> true: runs a script file; every failure is fatal.
int ScriptFileLoadLua(lua_State* state) {
  const char* path = ApiArgString(state, 1);
  LuaDoFile(path ? path : "");
  lua_pushboolean(state, 1);
  return 1;
}

// Loads the string table file into the table on top of the stack. False when an entry was
// read but the target is not a table (nothing is stored then).
bool LoadStringsInto(lua_State* state, std::string_view path) {
  bool is_table = lua_istable(state, -1);
  bool refused = false;
  LoadStringsFile(path, [&](std::string_view key, std::string_view value) {
    if (!is_table) {
      refused = true;
      return;
    }
    lua_pushlstring(state, key.data(), key.size());
    lua_pushlstring(state, value.data(), value.size());
    lua_rawset(state, -3);
  });
  return !refused;
}

// file_load_strings (table name, path): the strings of the file become fields of the global
// table of that name.
int ScriptFileLoadStrings(lua_State* state) {
  const char* table_name = ApiArgString(state, 1);
  if (!table_name) table_name = "";
  lua_pushstring(state, table_name);
  lua_rawget(state, LUA_GLOBALSINDEX);
  bool stored = LoadStringsInto(state, NameArgument(state, 2));
  lua_pop(state, 1);
  if (!stored) {
    LuaRaiseError(state, "file_load_strings: the global '%s' is not a table", table_name);
  }
  return 0;
}

// Pushes the whole file as a string; false when no container has it. The file's bytes and the
// string are held together for a moment: Lua 5.1 makes every string by copying it, and
// building it through a luaL_Buffer instead holds more (its pieces, the concatenation buffer
// and the result: about four times the file at the peak).
bool PushFileContent(lua_State* state, std::string_view name) {
  FileBuffer buffer = TheStorage().LoadFile(name, false);
  if (!buffer) return false;
  lua_pushlstring(state, reinterpret_cast<const char*>(buffer.data.get()), buffer.size);
  return true;
}

// file_load (name) -> the file's bytes. Lua errors for a missing name or file.
int ScriptFileLoad(lua_State* state) {
  const char* name = ApiArgString(state, 1);
  if (!name || !*name) LuaRaiseError(state, "Can't open - file name is empty!");
  if (!PushFileContent(state, name)) LuaRaiseError(state, "Can't find file %s!", name);
  return 1;
}

// Replaces the file name of the writable directory with data as one atomic step: the old
// file stays whole if anything fails. On failure, error says why.
bool SaveToWritable(std::string_view name, std::string_view data, bool scramble,
                    std::string& error) {
  FileSystemContainer* writable = TheStorage().writable();
  if (!writable) {
    error = "there is no writable directory";
    return false;
  }
  std::string relative = ToContainerName(name);
  if (relative.empty() || relative.back() == '/' || !IsConfinedName(relative)) {
    LogPrintf("Storage: Save - refused the name \"%s\", which is not a file inside the "
              "writable directory", relative.c_str());
    error = "the name is not a file inside the writable directory";
    return false;
  }
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data.data());
  size_t size = data.size();
  FileBuffer scrambled;
  if (scramble) {
    scrambled = Scramble(bytes, size);
    bytes = scrambled.data.get();
    size = scrambled.size;
  }
  std::string path = writable->root() + relative;
  WriteResult result = writable->Replace(relative, bytes, size);
  if (result.outcome == WriteOutcome::kDone) return true;
  error = std::strerror(result.error);
  LogPrintf("Storage: saving %s failed: %s", path.c_str(), error.c_str());
  return false;
}

// Runs SaveToWritable and pushes its results: true, or false and the reason.
int PushSaveResults(lua_State* state, std::string_view name, std::string_view data,
                    bool scramble) {
  std::string error;
  if (SaveToWritable(name, data, scramble, error)) {
    lua_pushboolean(state, 1);
    return 1;
  }
  lua_pushboolean(state, 0);
  lua_pushlstring(state, error.data(), error.size());
  return 2;
}

// file_save (name, data, scrambled) -> true, or false and the reason: replaces the file of the
// writable directory. Data that is not a string is refused with a Lua error, so a save is
// never replaced by an empty file; a failed write (a full disk) returns false.
int ScriptFileSave(lua_State* state) {
  const char* name = ApiArgString(state, 1);
  if (!name || !*name) LuaRaiseError(state, "Can't save - file name is empty!");
  size_t length = 0;
  const char* data = ApiArgString(state, 2, &length);
  if (!data) {
    LuaRaiseError(state, "Can't save %s - the data is not a string (%s)!", name,
                  luaL_typename(state, 2));
  }
  bool scramble = ApiArgBooleanOnly(state, 3, false);
  return PushSaveResults(state, name, std::string_view(data, length), scramble);
}

// file_remove (pattern) -> how many files of the writable directory were removed.
int ScriptFileRemove(lua_State* state) {
  FileSystemContainer* writable = TheStorage().writable();
  const char* pattern = ApiArgString(state, 1);
  lua_pushnumber(state, writable && pattern ? writable->RemoveFiles(pattern) : 0);
  return 1;
}

// file_rename (old, new) -> whether the writable directory's entry was renamed.
int ScriptFileRename(lua_State* state) {
  FileSystemContainer* writable = TheStorage().writable();
  const char* old_name = ApiArgString(state, 1);
  const char* new_name = ApiArgString(state, 2);
  lua_pushboolean(state, writable && old_name && new_name && writable->Rename(old_name, new_name));
  return 1;
}

// file_exists (path, files, directories) -> whether the storage has it as an accepted kind.
int ScriptFileExists(lua_State* state) {
  const char* path = ApiArgString(state, 1);
  bool files = ApiArgBooleanOnly(state, 2, true);
  bool directories = ApiArgBooleanOnly(state, 3, true);
  FileInfo info;
  bool found = path && TheStorage().Exists(path, &info);
  lua_pushboolean(state, found && (info.size < 0 ? directories : files));
  return 1;
}

// Pushes a table of name -> size (-1 for a directory); names prefixed with prefix and "/"
// when prefix is not empty.
void PushSearchResults(lua_State* state, const SearchResults& results, std::string_view prefix) {
  lua_createtable(state, 0, static_cast<int>(results.size()));
  std::string name;
  for (const auto& [found, info] : results) {
    name.clear();
    if (!prefix.empty()) {
      name.append(prefix);
      name.push_back('/');
    }
    name.append(found);
    lua_pushlstring(state, name.data(), name.size());
    lua_pushnumber(state, info.size);
    lua_rawset(state, -3);
  }
}

// file_search (pattern, files, directories, with path) -> table of found names and sizes.
int ScriptFileSearch(lua_State* state) {
  const char* pattern = ApiArgString(state, 1);
  bool files = ApiArgBooleanOnly(state, 2, true);
  bool directories = ApiArgBooleanOnly(state, 3, true);
  bool with_path = ApiArgBooleanOnly(state, 4, false);
  SearchResults results;
  std::string prefix;
  if (pattern) {
    TheStorage().SearchAll(pattern, results, files, directories);
    if (with_path) prefix = DirectoryPart(NormalizePath(pattern));
  }
  PushSearchResults(state, results, prefix);
  return 1;
}

// file_create_directory (path) -> whether the directory was created in the writable one.
int ScriptFileCreateDirectory(lua_State* state) {
  FileSystemContainer* writable = TheStorage().writable();
  const char* path = ApiArgString(state, 1);
  lua_pushboolean(state, writable && path && writable->CreateDirectory(path));
  return 1;
}

// file_remove_directory (path, recursive) -> whether the directory was removed.
int ScriptFileRemoveDirectory(lua_State* state) {
  FileSystemContainer* writable = TheStorage().writable();
  const char* path = ApiArgString(state, 1);
  bool recursive = ApiArgBooleanOnly(state, 2, false);
  lua_pushboolean(state, writable && path && writable->RemoveDirectory(path, recursive));
  return 1;
}

}  // namespace

void RegisterFileFunctions(lua_State* state) {
  LuaRegisterFunction<ScriptFileLoadLua>(state, "file_load_lua");
  LuaRegisterFunction<ScriptFileLoadStrings>(state, "file_load_strings");
  LuaRegisterFunction<ScriptFileLoad>(state, "file_load");
  LuaRegisterFunction<ScriptFileSave>(state, "file_save");
  LuaRegisterFunction<ScriptFileRemove>(state, "file_remove");
  LuaRegisterFunction<ScriptFileRename>(state, "file_rename");
  LuaRegisterFunction<ScriptFileExists>(state, "file_exists");
  LuaRegisterFunction<ScriptFileSearch>(state, "file_search");
  LuaRegisterFunction<ScriptFileCreateDirectory>(state, "file_create_directory");
  LuaRegisterFunction<ScriptFileRemoveDirectory>(state, "file_remove_directory");
}

}  // namespace quib
