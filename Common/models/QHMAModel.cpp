/*
 * Supplies the process-wide analytics holder and resets its two records on each fetch.
 */
#include "Common/models/QHMAModel.h"

#include "Common/CFunction.h"
#include "QHMA/QHMAClObject.h"
#include "QHMA/QHMAPVObject.h"
#include "platform/foundation/ApplicationContext.h"

std::shared_ptr<QHMAModel> QHMAModel::shareInstanceQHMA()
{
    // Per the holder's contract, the factory makes the holder on the first fetch and later fetches
    // reuse it.
    auto holder
        = platform::ApplicationContext::current()->shared<QHMAModel>([] { return std::make_shared<QHMAModel>(); });
    // Because every fetch resets the records, a screen must fill its fields after fetching, not
    // before, or the next fetch wipes them.
    holder->initData();
    return holder;
}

void QHMAModel::initData()
{
    // Records handed in through the setters are kept and reset, not replaced.
    if (!qhPvObject_)
        qhPvObject_ = QHMAPVObject::create();
    if (!qhClObject_)
        qhClObject_ = QHMAClObject::create();
    // Read once so that both records carry the same pin.
    const auto pin = CFunction::getUserPinNoEncode();

    // Location, goods, order, shop and session stay as the screens left them: no screen sets them.
    auto& pv = *qhPvObject_;
    pv.pin = pin;
    pv.currentPageUrl = "";
    pv.previousPageUrl = "";
    pv.loadTime = "";
    pv.uidCat = "";
    pv.currentPageParams = "";
    pv.referParam = "";

    auto& click = *qhClObject_;
    click.pin = pin;
    click.currentPageUrl = "";
    click.currentPageParams = "";
    click.clstagDirectionUrl = "";
    click.clstagID = "";
    click.clstagParams = "";
}
