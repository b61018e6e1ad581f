/*
 * Serves registry calls from a text file. Opening, creating and setting each load and parse that
 * file, and a change is made to the fresh copy, which is then written back whole. An opened key
 * carries its path and the parsed file, so queryValue answers without touching the disk, while
 * setValue takes only the path from the key. Failures come back as system error codes, with errno
 * values translated by fromErrno.
 */
#include "settings/registry.h"

#include <cerrno>
#include <optional>

#include "settings/settings.h"
#include "settings/store_file.h"

namespace brackwell {

namespace {

std::int32_t fromErrno(int error) {
    switch (error) {
        case 0: return kErrorSuccess;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY: return kErrorAccessDenied;
        case ENOENT:
        case ENOTDIR: return kErrorPathNotFound;
        case ENOSPC:
        case EDQUOT: return kErrorDiskFull;
        default: return kErrorRegistryIoFailed;
    }
}

bool breaksLine(std::string_view name) { return name.find_first_of("\r\n") != std::string_view::npos; }

// The full path of a key under a root the store holds.
std::optional<std::string> keyPath(std::uint32_t root, std::string_view subKey) {
    if (root != HKEY_LOCAL_MACHINE) return std::nullopt;
    std::string path = "HKEY_LOCAL_MACHINE";
    if (!subKey.empty()) path += "\\" + std::string(subKey);
    return path;
}

}  // namespace

std::int32_t RegistryStore::load(RegistryFile& file) const {
    StoreFileText text = readStoreFile(file_);
    // A missing file is no error here: readStoreFile answers 0 with empty content, which is parsed
    // like any other text.
    if (text.error != 0) return fromErrno(text.error);
    file = RegistryFile::parse(text.content);
    reportProblems(file_, file.problems());
    return kErrorSuccess;
}

// The content is judged before the file system is asked, so a file that cannot be rewritten
// answers kErrorBadDatabase even when it is write-protected too.
std::int32_t RegistryStore::mayWrite(const RegistryFile& file) const {
    if (!file.rewritable()) return kErrorBadDatabase;
    return canReplaceFile(file_) ? kErrorSuccess : kErrorAccessDenied;
}

std::int32_t RegistryStore::save(const RegistryFile& file) const { return fromErrno(replaceFile(file_, file.text())); }

std::int32_t RegistryStore::openKey(std::uint32_t root, std::string_view subKey, std::uint32_t access,
                                    RegistryKey& key) const {
    auto path = keyPath(root, subKey);
    if (!path) return kErrorInvalidHandle;
    RegistryFile file;
    if (std::int32_t error = load(file)) return error;
    // This check precedes the key lookup, so a store that may not be written refuses such an open
    // even for a key that does not exist.
    if (access & (kKeySetValue | kKeyCreateSubKey | kKeyCreateLink))
        if (std::int32_t error = mayWrite(file)) return error;
    // The root itself, with an empty subKey, opens even when the file does not list it.
    if (!subKey.empty() && !file.hasKey(*path)) return kErrorFileNotFound;
    key = {std::move(*path), std::move(file)};
    return kErrorSuccess;
}

std::int32_t RegistryStore::queryValue(const RegistryKey& key, std::string_view name, std::uint32_t& type,
                                       unsigned char* data, std::uint32_t& size) const {
    auto value = key.snapshot.value(key.path, name);
    if (!value) return kErrorFileNotFound;
    type = value->type;
    // The comparison must come before size is overwritten with the data's size. When the data does
    // not fit, type and size are set but the buffer is left untouched.
    bool fits = value->data.size() <= size;
    size = static_cast<std::uint32_t>(value->data.size());
    if (!fits) return kErrorMoreData;
    value->data.copy(reinterpret_cast<char*>(data), value->data.size());
    return kErrorSuccess;
}

std::int32_t RegistryStore::createKey(std::uint32_t root, std::string_view subKey, RegistryKey& key) const {
    auto path = keyPath(root, subKey);
    if (!path) return kErrorInvalidHandle;
    if (breaksLine(subKey)) return kErrorInvalidParameter;
    RegistryFile file;
    if (std::int32_t error = load(file)) return error;
    if (std::int32_t error = mayWrite(file)) return error;
    // A key that is already there is opened without saving, though the store must still be
    // writable to get this far.
    if (!file.hasKey(*path)) {
        file.createKey(*path);
        if (std::int32_t error = save(file)) return error;
    }
    key = {std::move(*path), std::move(file)};
    return kErrorSuccess;
}

// Works on a fresh load, not on the key's snapshot, so that changes saved since the key was opened
// are not undone. The snapshot is not updated: a queryValue on the same key still answers the
// earlier value.
std::int32_t RegistryStore::setValue(const RegistryKey& key, std::string_view name, std::uint32_t type,
                                     std::string_view data) const {
    if (breaksLine(name)) return kErrorInvalidParameter;
    RegistryFile file;
    if (std::int32_t error = load(file)) return error;
    if (std::int32_t error = mayWrite(file)) return error;
    file.setValue(key.path, name, {type, std::string(data)});
    return save(file);
}

// Frees the snapshot and clears the path; there is nothing to flush, since each change was saved
// when it was made.
std::int32_t RegistryStore::closeKey(RegistryKey& key) const {
    key = {};
    return kErrorSuccess;
}

RegistryStore machineStore() { return RegistryStore(machineStorePath()); }

std::string fromRegistryText(const std::string& stored) { return stored; }
std::string toRegistryText(const std::string& text) { return text; }

}  // namespace brackwell
