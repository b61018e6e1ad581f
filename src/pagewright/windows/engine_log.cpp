#include <windows.h>
#include <shlobj.h>

#include <cctype>
#include <cstdio>

#include "core/ole_date.h"
#include "pagewright/engine_log.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/window_station.h"

namespace pagewright {

namespace {

// %LOCALAPPDATA%\Pagewright, as the user's environment names it, else as the shell does.
std::wstring logFolder() {
    std::wstring base(MAX_PATH, L'\0');
    DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", base.data(), static_cast<DWORD>(base.size()));
    if (length >= base.size()) {
        base.resize(length);
        length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", base.data(), static_cast<DWORD>(base.size()));
    }
    if (length == 0 || length >= base.size()) {
        base.assign(MAX_PATH, L'\0');
        if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, base.data())))
            return {};
        length = static_cast<DWORD>(std::char_traits<wchar_t>::length(base.c_str()));
    }
    base.resize(length);
    return base + L"\\Pagewright";
}

// "YYYY-MM-DD hh:mm:ss " and the text on one line, as the log keeps it.
std::string logLine(const std::string& text) {
    const brackwell::ole::DateTimeParts parts = brackwell::ole::split(brackwell::platform::now());
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02u-%02u %02d:%02d:%02d ", static_cast<int>(parts.date.year()),
                  static_cast<unsigned>(parts.date.month()), static_cast<unsigned>(parts.date.day()), parts.hour,
                  parts.minute, static_cast<int>(parts.second));
    std::string line = stamp + text;
    for (char& c : line) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return line + "\r\n";
}

// The text as a sentence of its own: the engine's texts start as the ends of lines do.
std::string sentence(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

void tellUser(const std::string& text) {
    writeEngineLog(sentence(text));
    if (brackwell::platform::interactiveWindowStation())
        brackwell::platform::showMessageBox(sentence(text), "Pagewright");
}

}  // namespace

std::string engineLogPath() {
    const std::wstring folder = logFolder();
    return folder.empty() ? std::string() : brackwell::platform::fromWide(folder + L"\\pagewright.log");
}

void writeEngineLog(const std::string& text) {
    const std::wstring folder = logFolder();
    if (folder.empty()) return;
    ::CreateDirectoryW(folder.c_str(), nullptr);
    // One write of the whole line at the end of the file, so that processes logging at the
    // same time keep their lines whole.
    HANDLE file = ::CreateFileW((folder + L"\\pagewright.log").c_str(), FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const std::string line = logLine(text);
    DWORD written = 0;
    ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    ::CloseHandle(file);
}

void reportUnraisedFailure(const std::string& text) {
    std::fprintf(stderr, "Pagewright: %s\n", text.c_str());
    tellUser(text);
}

void reportRaisedFailure(const std::string& text) { tellUser(text); }

}  // namespace pagewright
