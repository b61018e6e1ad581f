#pragma once
// Sets (or, with nullopt, removes) an environment variable for the life of the object,
// then puts back what was there.

#include <cstdlib>
#include <optional>
#include <string>

namespace brackwell::testing {

// Sets or removes one variable of this process's environment.
inline void setEnvironment(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
    ::_putenv_s(name, value ? value->c_str() : "");
#else
    value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
#endif
}

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setEnvironment(name, value);
    }
    ~ScopedEnvironment() { setEnvironment(name_, old_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace brackwell::testing
