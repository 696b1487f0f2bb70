#include "ui/common/guarded.h"

#include "app/app.h"

namespace pelmora {

void ReportException(const std::exception& e) { TApp::ApplicationException(e); }

}  // namespace pelmora
