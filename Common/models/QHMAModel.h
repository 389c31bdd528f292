#pragma once

// The application's holder of the two analytics records every screen reports through: one
// page-view record and one click record, made on the first fetch and reused for every report.
// Each fetch resets both (the user's pin, an empty text in every field the screens fill), so a
// screen fills only its own values; the analytics library copies a record when it is handed over,
// so the reuse never changes a report already sent.
//
//   auto pv = QHMAModel::shareInstanceQHMA()->qhPvObject();
//   pv->currentPageUrl = "home";
//   QHMA::sendPagePv(pv, nullptr);
//
// One holder per application process; main thread only.

#include <memory>

class QHMAClObject;
class QHMAPVObject;

class QHMAModel {
public:
    // +[QHMAModel shareInstanceQHMA]: the process's holder, its records reset.
    static std::shared_ptr<QHMAModel> shareInstanceQHMA();

    QHMAModel() = default;
    QHMAModel(const QHMAModel&) = delete;
    QHMAModel& operator=(const QHMAModel&) = delete;

    // Makes the records where absent and resets their fields, the page-view record first.
    void initData();
    // Does nothing: the records live as long as the holder.
    void clean() { }

    const std::shared_ptr<QHMAPVObject>& qhPvObject() const { return qhPvObject_; }
    void setQhPvObject(std::shared_ptr<QHMAPVObject> record) { qhPvObject_ = std::move(record); }
    const std::shared_ptr<QHMAClObject>& qhClObject() const { return qhClObject_; }
    void setQhClObject(std::shared_ptr<QHMAClObject> record) { qhClObject_ = std::move(record); }

private:
    std::shared_ptr<QHMAPVObject> qhPvObject_;
    std::shared_ptr<QHMAClObject> qhClObject_;
};
