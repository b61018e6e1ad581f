#pragma once
// The report engine contract: the three interfaces through which the statement fills a
// layout's sections and lets the engine present the result. Any engine honouring them
// can stand behind the factory's programmatic identifier.

#include <cstdint>
#include <functional>
#include <string>

namespace brackwell {

// Destination codes the component relies on.
namespace destination {
inline constexpr std::int32_t kPreview = 0;
inline constexpr std::int32_t kPrinter = 2;
inline constexpr std::int32_t kPdfFile = 6;
inline constexpr std::int32_t kJsonFile = 7;
inline constexpr std::int32_t kTextFile = 8;
}  // namespace destination

// A control of a section: the text it shows (for a picture control, the picture's path).
class ReportControl {
public:
    virtual ~ReportControl() = default;
    virtual void Text(const std::string& text) = 0;
};

// A section of the layout, by name.
class ReportSection {
public:
    virtual ~ReportSection() = default;
    virtual std::string Name() const = 0;
    // The control of that name; an unknown name raises an error that names it.
    virtual ReportControl& Control(const std::string& name) = 0;
};

// The report: a loaded layout, the sections emitted so far and the presentation.
class Report {
public:
    using PrintToPrinterButtonHandler = std::function<void()>;

    virtual ~Report() = default;

    virtual bool Cancelled() = 0;
    // Starts the report afresh from a layout file.
    virtual void LoadLayout(const std::string& path) = 0;
    // The section of that name; an unknown name raises an error that names it.
    virtual ReportSection& Section(const std::string& name) = 0;
    virtual void Destination(std::int32_t code) = 0;
    virtual std::int32_t Destination() = 0;
    // Emits the section with the texts its controls hold now.
    virtual void PrintSection(const std::string& name) = 0;
    virtual void Show() = 0;
    virtual void NewPage() = 0;
    virtual bool Finished() = 0;

    // The event PrintToPrinterButton: one subscriber at a time; an empty handler
    // unsubscribes.
    void subscribePrintToPrinterButton(PrintToPrinterButtonHandler handler) { handler_ = std::move(handler); }

protected:
    // Raises PrintToPrinterButton to the subscriber, if any.
    void raisePrintToPrinterButton() {
        if (handler_) {
            PrintToPrinterButtonHandler handler = handler_;
            handler();
        }
    }

private:
    PrintToPrinterButtonHandler handler_;
};

}  // namespace brackwell
