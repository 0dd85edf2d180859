#pragma once
// The style book: one Qt style sheet that gives every named look of the program (marker buttons, stone
// styles, coordinate labels, ...). A rule whose selector starts with "#name" defines the style "name";
// a further "#element" in the same selector names an element of that style, such as the text element
// "showText" of the coordinate labels. Pictures in the sheet are written "assets:folder/file.png" and
// found in the asset folder.

#include <memory>
#include <set>
#include <string>
#include <utility>

namespace platform::gui {

class StyleBook {
public:
    // Reads the sheet; throws platform::StreamError when the file cannot be read.
    static StyleBook fromFile(const std::string& path, std::string assetFolder);
    StyleBook(std::string sheet, std::string assetFolder);

    const std::string& sheet() const { return sheet_; }
    const std::string& assetFolder() const { return assetFolder_; }
    bool hasStyle(const std::string& style) const { return styles_.count(style) != 0; }
    bool hasElement(const std::string& style, const std::string& element) const
    {
        return elements_.count({style, element}) != 0;
    }

    // Makes book the application's style book: its sheet styles every widget and the styled controls
    // look styles up in it. Needs a QApplication. An empty pointer removes the book.
    static void install(std::shared_ptr<const StyleBook> book);
    static const StyleBook* installed();

private:
    std::string sheet_;
    std::string assetFolder_;
    std::set<std::string> styles_;
    std::set<std::pair<std::string, std::string>> elements_;
};

}  // namespace platform::gui
