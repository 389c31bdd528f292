/*
 * Reads the catalogue tables through Database::run and shapes each answer as the JSON the delivery
 * calls return. Stored image and link paths go through absoluteUrl with the caller's base, and
 * prices stored in fen are turned into yuan by yuan(). Category filters for street goods are
 * applied in code over the whole table, after idSet turns each comma list into a set.
 */
#include "backend/delivery/CatalogueStore.h"

#include "backend/core/Database.h"
#include "backend/core/Money.h"
#include "backend/core/PublicUrl.h"

#include <set>

namespace backend {
namespace {

// Splits on commas, trims spaces only at both ends, drops empty pieces and removes duplicates, so
// " 3, 5,,3 " gives {"3", "5"}. Ids stay text and are compared as text, so "03" does not match
// "3".
std::set<std::string> idSet(const std::string& list)
{
    std::set<std::string> ids;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        std::string id = list.substr(start, end - start);
        while (!id.empty() && id.front() == ' ')
            id.erase(id.begin());
        while (!id.empty() && id.back() == ' ')
            id.pop_back();
        if (!id.empty())
            ids.insert(id);
        start = end + 1;
    }
    return ids;
}

// Reads columns 0 to 6 in the order of the street_categories SELECT below, so both queries there
// must keep that column order.
nlohmann::json categoryJson(SQLite::Statement& q, const std::string& base)
{
    return { { "id", q.getColumn(0).getInt64() }, { "name", q.getColumn(1).getString() },
        { "iconUrl", absoluteUrl(base, q.getColumn(2).getString()) }, { "remark", q.getColumn(3).getString() },
        { "cid1s", q.getColumn(4).getString() }, { "cid2s", q.getColumn(5).getString() },
        { "cid3s", q.getColumn(6).getString() } };
}

} // namespace

BackendResult<nlohmann::json> CatalogueStore::hotGoods(const std::string& base) const
{
    return db_->run([&](SQLite::Database& db) {
        nlohmann::json lists = { { "rexiao", nlohmann::json::array() }, { "cunmin", nlohmann::json::array() } };
        SQLite::Statement q(db,
            "SELECT list, ware_id, ware_name, image, url, qh_price_fen, "
            "m_price_fen FROM hot_goods ORDER BY list, sort, id");
        while (q.executeStep()) {
            const std::string list = q.getColumn(0).getString();
            // Only the two lists named above are filled. Rows for any other list are skipped, and
            // both keys are present even when empty.
            if (!lists.contains(list))
                continue;
            lists[list].push_back({ { "wareId", q.getColumn(1).getString() },
                { "wareName", q.getColumn(2).getString() }, { "image", absoluteUrl(base, q.getColumn(3).getString()) },
                { "url", absoluteUrl(base, q.getColumn(4).getString()) },
                { "qhPrice", yuan(q.getColumn(5).getInt64()) }, { "mPrice", yuan(q.getColumn(6).getInt64()) } });
        }
        return lists;
    });
}

BackendResult<nlohmann::json> CatalogueStore::activities(const std::vector<int64_t>& slotIds,
    const std::string& base) const
{
    return db_->run([&](SQLite::Database& db) {
        nlohmann::json slots = nlohmann::json::array();
        // Each slot takes two statements, the slot row and then its materials, so a slot id asked
        // twice appears twice.
        for (const int64_t slotId : slotIds) {
            SQLite::Statement s(db, "SELECT name, width, height FROM ad_slots WHERE slot_id = ?");
            s.bind(1, slotId);
            if (!s.executeStep())
                continue;
            nlohmann::json materials = nlohmann::json::array();
            SQLite::Statement m(db,
                "SELECT id, name, image, union_url, click_url FROM ad_materials "
                "WHERE slot_id = ? ORDER BY sort, id");
            m.bind(1, slotId);
            // The material id is sent as a string while slotId stays a number.
            while (m.executeStep())
                materials.push_back({ { "id", std::to_string(m.getColumn(0).getInt64()) },
                    { "name", m.getColumn(1).getString() }, { "url", absoluteUrl(base, m.getColumn(2).getString()) },
                    { "unionUrl", absoluteUrl(base, m.getColumn(3).getString()) },
                    { "clickUrl", absoluteUrl(base, m.getColumn(4).getString()) } });
            slots.push_back(
                { { "slotId", slotId }, { "name", s.getColumn(0).getString() }, { "width", s.getColumn(1).getInt() },
                    { "height", s.getColumn(2).getInt() }, { "materials", materials } });
        }
        return slots;
    });
}

BackendResult<nlohmann::json> CatalogueStore::streetCategories(const std::string& base) const
{
    return db_->run([&](SQLite::Database& db) {
        nlohmann::json categories = nlohmann::json::array();
        const char* columns = "SELECT id, name, icon, remark, cid1s, cid2s, cid3s FROM street_categories ";
        // Only two levels are read: top categories with no parent and their direct children. Each
        // child's children field is set to null.
        SQLite::Statement top(db, std::string(columns) + "WHERE parent_id IS NULL ORDER BY sort, id");
        while (top.executeStep()) {
            nlohmann::json category = categoryJson(top, base);
            nlohmann::json kinds = nlohmann::json::array();
            SQLite::Statement k(db, std::string(columns) + "WHERE parent_id = ? ORDER BY sort, id");
            k.bind(1, top.getColumn(0).getInt64());
            while (k.executeStep()) {
                nlohmann::json kind = categoryJson(k, base);
                kind["children"] = nullptr;
                kinds.push_back(std::move(kind));
            }
            // A top category with no children gets null rather than an empty array.
            category["children"] = kinds.empty() ? nlohmann::json(nullptr) : kinds;
            categories.push_back(std::move(category));
        }
        return categories;
    });
}

BackendResult<nlohmann::json> CatalogueStore::streetGoods(const std::string& cid1s, const std::string& cid2s,
    const std::string& cid3s, int64_t begin, int64_t size, const std::string& base) const
{
    const auto c1 = idSet(cid1s), c2 = idSet(cid2s), c3 = idSet(cid3s);
    return db_->run([&](SQLite::Database& db) {
        nlohmann::json goods = nlohmann::json::array();
        SQLite::Statement q(db,
            "SELECT ware_id, ware_name, image, url, qh_price_fen, m_price_fen, "
            "cid1, cid2, cid3 FROM street_goods ORDER BY sort, ware_id");
        int64_t index = 0;
        // Matching rows are counted from zero and the first begin*size are skipped, so begin 2
        // with size 10 skips 20 matches and returns matches 21 to 30.
        const int64_t first = begin * size;
        while (q.executeStep()) {
            const auto in = [](const std::set<std::string>& set, const std::string& id) {
                return set.empty() || set.count(id) > 0;
            };
            // The filter runs before counting, so the page index covers matching goods only. An
            // empty set admits every value.
            if (!in(c1, q.getColumn(6).getString()) || !in(c2, q.getColumn(7).getString())
                || !in(c3, q.getColumn(8).getString()))
                continue;
            if (index++ < first)
                continue;
            // The break comes on the first match after the page is full, so at most size goods are
            // returned.
            if (static_cast<int64_t>(goods.size()) >= size)
                break;
            goods.push_back({ { "wareId", q.getColumn(0).getString() }, { "wareName", q.getColumn(1).getString() },
                { "image", absoluteUrl(base, q.getColumn(2).getString()) },
                { "url", absoluteUrl(base, q.getColumn(3).getString()) },
                { "qhPrice", yuan(q.getColumn(4).getInt64()) }, { "mPrice", yuan(q.getColumn(5).getInt64()) } });
        }
        return goods;
    });
}

} // namespace backend
