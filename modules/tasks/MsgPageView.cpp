/*
 * Takes the shared page-view record from the QHMA model singleton, sets its current and previous
 * page names, and sends it with no completion.
 */
#include "modules/tasks/MsgPageView.h"

#include "Common/models/QHMAModel.h"
#include "QHMA/QHMA.h"
#include "QHMA/QHMAPVObject.h"

namespace MsgPageView {

void send(const std::optional<std::string>& currentPage, const std::optional<std::string>& previousPage)
{
    const auto pv = QHMAModel::shareInstanceQHMA()->qhPvObject();
    pv->currentPageUrl = currentPage;
    pv->previousPageUrl = previousPage;
    QHMA::sendPagePv(pv, nullptr);
}

} // namespace MsgPageView
