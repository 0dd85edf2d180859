#include "platform/gui/StyleBook.h"

#include <QApplication>
#include <QDir>

#include <cctype>
#include <stdexcept>
#include <vector>

#include "platform/core/ByteBuffer.h"
#include "platform/core/Stream.h"

namespace platform::gui {

namespace {

std::shared_ptr<const StyleBook>& installedBook()
{
    static std::shared_ptr<const StyleBook> book;
    return book;
}

std::string withoutComments(const std::string& sheet)
{
    std::string out;
    out.reserve(sheet.size());
    for (std::size_t i = 0; i < sheet.size();) {
        if (sheet.compare(i, 2, "/*") == 0) {
            const std::size_t end = sheet.find("*/", i + 2);
            i = end == std::string::npos ? sheet.size() : end + 2;
            continue;
        }
        out.push_back(sheet[i++]);
    }
    return out;
}

bool isNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
}

// The "#name" parts of one selector, in order.
std::vector<std::string> idsOf(std::string_view selector)
{
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < selector.size(); ++i) {
        if (selector[i] != '#')
            continue;
        std::size_t end = i + 1;
        while (end < selector.size() && isNameChar(selector[end]))
            ++end;
        if (end > i + 1)
            ids.emplace_back(selector.substr(i + 1, end - i - 1));
        i = end - 1;
    }
    return ids;
}

}  // namespace

StyleBook StyleBook::fromFile(const std::string& path, std::string assetFolder)
{
    const platform::ByteBuffer bytes = platform::readWholeFile(path);
    return StyleBook(std::string(bytes.begin(), bytes.end()), std::move(assetFolder));
}

StyleBook::StyleBook(std::string sheet, std::string assetFolder) : sheet_(std::move(sheet)), assetFolder_(std::move(assetFolder))
{
    const std::string text = withoutComments(sheet_);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t open = text.find('{', start);
        if (open == std::string::npos)
            break;
        const std::string_view selectors(text.data() + start, open - start);
        std::size_t from = 0;
        while (from <= selectors.size()) {
            std::size_t comma = selectors.find(',', from);
            if (comma == std::string_view::npos)
                comma = selectors.size();
            const std::vector<std::string> ids = idsOf(selectors.substr(from, comma - from));
            if (!ids.empty()) {
                styles_.insert(ids.front());
                for (std::size_t k = 1; k < ids.size(); ++k)
                    elements_.insert({ids.front(), ids[k]});
            }
            from = comma + 1;
        }
        const std::size_t close = text.find('}', open);
        start = close == std::string::npos ? text.size() : close + 1;
    }
}

void StyleBook::install(std::shared_ptr<const StyleBook> book)
{
    installedBook() = std::move(book);
    const StyleBook* current = installedBook().get();
    if (current)
        QDir::setSearchPaths("assets", {QString::fromStdString(current->assetFolder())});
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        app->setStyleSheet(current ? QString::fromStdString(current->sheet()) : QString());
}

const StyleBook* StyleBook::installed()
{
    return installedBook().get();
}

}  // namespace platform::gui
