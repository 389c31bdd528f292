// The rows of the delivery and pickup lists by themselves: how a delivery row is arranged for each
// list, and the heights an address gives both rows.

#include <gtest/gtest.h>

#include "Common/models/DeliveryModel.h"
#include "Common/models/PickupModel.h"
#include "modules/tasks/DeliveryCell.h"
#include "modules/tasks/PickupCell.h"
#include "modules/tasks/PickupTableVC.h"
#include "modules/tasks/TaskScreens.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

namespace {

// Builds a delivery whose waybill, receiver, time, money (12.5) and one-line address stay fixed.
// Only the refusal flag and the call count vary, so each case can check which of those two the row
// shows.
std::shared_ptr<DeliveryModel> taskRowsDelivery(int haveRefuse, int calls)
{
    auto model = DeliveryModel::create();
    model->setWaybillCode(std::string("QH70010001"));
    model->setReceiver(std::string("刘大爷"));
    model->setHandoverTimeStr(std::string("2026-12-12 09:30:00"));
    model->setReceiveMoney(12.5f);
    model->setRecevierAddress(std::string("本镇东街村3组"));
    model->setHaveRefuse(haveRefuse);
    model->setCallPhoneNum(calls);
    return model;
}

} // namespace

TEST(TaskRowsTest, ADeliveryRowIsArrangedForItsList)
{
    // One expected arrangement per list: type is the list passed to the row (0, 1 or 2), and
    // haveRefuse splits type 2 into delivered and rejected. nameX is written as 320 - 165 = 155
    // for type 0 and as 77 for the others.
    struct Case {
        const char* name;
        int type;
        int haveRefuse;
        const char* caption;
        bool topCall;
        bool buttons;
        std::optional<std::string> status;
        double nameX;
        platform::NSTextAlignment nameAlignment;
        const char* timeCaption;
    };
    const Case cases[] = {
        { "to hand over", 0, 0, "姓     名", false, false, std::nullopt, 320 - 165, platform::NSTextAlignmentRight,
            "下发时间" },
        { "to deliver", 1, 0, "姓     名 :", true, true, std::nullopt, 77, platform::NSTextAlignmentLeft, "下发时间" },
        { "delivered", 2, 0, "姓     名 :", false, false, "送完", 77, platform::NSTextAlignmentLeft, "完成时间" },
        { "rejected", 2, 1, "姓     名 :", false, false, "拒收", 77, platform::NSTextAlignmentLeft, "拒收时间" },
    };
    for (const auto& c : cases) {
        // Tags every failure in this pass with the case name, so a mismatch says which list broke.
        SCOPED_TRACE(c.name);
        // A row reused from another list is arranged as a fresh one.
        auto row
            = DeliveryCell::create(platform::UITableViewCellStyleDefault, std::string(DeliveryCell::reuseIdentifier));
        row->setFrame({ 0, 0, 320, DeliveryCell::standardRowHeight });
        // The first fill uses the opposite refusal flag and the next list, (type + 1) % 3. For
        // example, the delivered case is first filled as type 0. The second fill must therefore
        // undo everything the first one set.
        row->setDeliveryCellDataWithModel(taskRowsDelivery(1 - c.haveRefuse, 0), (c.type + 1) % 3);
        // Two calls, so whichever call view shows must count 2.
        row->setDeliveryCellDataWithModel(taskRowsDelivery(c.haveRefuse, 2), c.type);
        EXPECT_EQ(row->nameLab()->text(), c.caption);
        // Exactly one of the two call views shows, and the top one does only in the to-deliver
        // list.
        EXPECT_EQ(row->topCallView()->isHidden(), !c.topCall);
        EXPECT_EQ(row->bottomCallView()->isHidden(), c.topCall);
        EXPECT_EQ(row->doneBtn()->isHidden(), !c.buttons);
        EXPECT_EQ(row->refuseBtn()->isHidden(), !c.buttons);
        // The optional converts to bool, so the status label must be hidden exactly when the case
        // expects no status text.
        EXPECT_EQ(row->statusLab()->isHidden(), !c.status);
        if (c.status) {
            EXPECT_EQ(row->statusLab()->text(), *c.status);
        }
        EXPECT_EQ(row->userNameLab()->frame().origin.x, c.nameX);
        EXPECT_EQ(row->userNameLab()->textAlignment(), c.nameAlignment);
        EXPECT_EQ(row->deliveryTime()->text(), c.timeCaption);
        // The 12.5 receive money is shown with two decimals and a unit.
        EXPECT_EQ(row->orderCollection()->text(), "12.50 元");
        // Picks whichever call view the case expects to be visible, so its count label is the one
        // checked.
        const auto& call = c.topCall ? row->topCallView() : row->bottomCallView();
        EXPECT_EQ(call->callNumLab()->text(), "拨号(2)");
        if (c.topCall) {
            const auto frame = row->topCallView()->frame();
            // With a 320-wide row, the top pill's right edge must land at 305.
            EXPECT_DOUBLE_EQ(frame.origin.x + frame.size.width, 320 - 15) << "the pill ends 15 from the right";
        }
    }
    // A rejected status is blue 59, a delivered one grey.
    auto row = DeliveryCell::create(platform::UITableViewCellStyleDefault, std::string(DeliveryCell::reuseIdentifier));
    // Type 2 with refusal 1 is the rejected case. The same row is then refilled with refusal 0 to
    // check that the colour is reset on reuse.
    row->setDeliveryCellDataWithModel(taskRowsDelivery(1, 0), 2);
    EXPECT_EQ(row->statusLab()->textColor(), platform::UIColor::rgb255(232, 76, 59));
    row->setDeliveryCellDataWithModel(taskRowsDelivery(0, 0), 2);
    EXPECT_EQ(row->statusLab()->textColor(), platform::UIColor::rgb255(64, 64, 64));
}

TEST(TaskRowsTest, AnAddressSetsTheHeightOfBothRows)
{
    const std::string oneLine = "本镇东街村3组";
    std::string wrapping;
    // Twelve repeats of one phrase make an address long enough to wrap on a 320-wide row.
    for (int i = 0; i < 12; ++i)
        wrapping += "本镇南关村村委会旁小卖部";
    const double wrapped = TaskScreens::addressTextHeight(wrapping);
    // The delivery row for no address or one line is 236, which is 192 + 44. A wrapped height
    // above 44 makes the third case grow past that fixed height instead of matching it.
    ASSERT_GT(wrapped, 44);
    const struct {
        const char* name;
        std::optional<std::string> address;
        // Expected pickup height: 125 with no address, otherwise the address text height plus 116.
        double deliveryRow;
        double pickupRow;
    } cases[] = {
        { "no address", std::nullopt, 236, 125 },
        { "one line", oneLine, 236, TaskScreens::addressTextHeight(oneLine) + 116 },
        { "many lines", wrapping, 192 + wrapped + 16, wrapped + 116 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(DeliveryCell::rowHeight(c.address), c.deliveryRow);
        EXPECT_DOUBLE_EQ(PickupTableVC::getTableCellHeight(c.address), c.pickupRow);
    }

    // The rows lay themselves out to the same heights: the delivery row's bottom strip under its
    // address, the pickup row's panel 13 below its top (112 for an empty address).
    auto delivery
        = DeliveryCell::create(platform::UITableViewCellStyleDefault, std::string(DeliveryCell::reuseIdentifier));
    auto model = taskRowsDelivery(0, 0);
    model->setRecevierAddress(wrapping);
    // The frame is given the computed height first, so layout has exactly the room the list would
    // give it.
    delivery->setFrame({ 0, 0, 320, DeliveryCell::rowHeight(wrapping) });
    delivery->setDeliveryCellDataWithModel(model, 1);
    delivery->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(delivery->addressView()->frame().size.height, wrapped + 16);
    // The operating strip is 49 tall, so its top plus 49 must meet the row's bottom.
    EXPECT_DOUBLE_EQ(delivery->operatingView()->frame().origin.y + 49, DeliveryCell::rowHeight(wrapping));

    auto pickup = PickupCell::create(platform::UITableViewCellStyleDefault, std::string(PickupCell::reuseIdentifier));
    auto task = PickupModel::create();
    task->setCustomAddress(wrapping);
    pickup->setFrame({ 0, 0, 320, PickupTableVC::getTableCellHeight(wrapping) });
    pickup->setPickupCellWithModel(task);
    pickup->layoutIfNeeded();
    // The row is wrapped + 116 tall and the panel wrapped + 98, which leaves 5 under a panel that
    // starts 13 down.
    EXPECT_DOUBLE_EQ(pickup->panel()->frame().size.height, wrapped + 98);
    // An empty address, not an absent one, must also give the short panel.
    task->setCustomAddress(std::string());
    pickup->setPickupCellWithModel(task);
    pickup->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(pickup->panel()->frame().size.height, PickupCell::shortPanelHeight)
        << "the panel fills a 125-point row";
    // The task never got a reservation date, so the label shows the fixed fallback text.
    EXPECT_EQ(pickup->reserveDateLab()->text(), "未知");
}
