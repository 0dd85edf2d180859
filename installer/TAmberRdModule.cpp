#include "installer/TAmberRdModule.h"

#include <QImage>

#include <memory>

static void initInstallerPages()
{
    Q_INIT_RESOURCE(installer_pages);
}

namespace installer {

TAmberRdModule::TAmberRdModule()
{
    initInstallerPages();
    const char* const names[] = {":/installer/welcome.png", ":/installer/folder.png", ":/installer/finish.png"};
    for (std::size_t i = 0; i < imglst_base.size(); ++i) {
        QImage image(names[i]);
        if (!image.isNull())
            imglst_base[i] = platform::gui::Bitmap(std::move(image));
    }
}

const platform::gui::Bitmap* TAmberRdModule::picture(int index) const
{
    if (index < 0 || index >= static_cast<int>(imglst_base.size()) || imglst_base[static_cast<std::size_t>(index)].isEmpty())
        return nullptr;
    return &imglst_base[static_cast<std::size_t>(index)];
}

TAmberRdModule& AmberRdModule()
{
    static const std::unique_ptr<TAmberRdModule> module = std::make_unique<TAmberRdModule>();
    return *module;
}

}  // namespace installer
