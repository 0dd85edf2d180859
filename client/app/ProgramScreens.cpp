#include "client/app/ClientProgram.h"

namespace client {

MainWindowScreens ProgramScreens()
{
    return {};
}

}  // namespace client
