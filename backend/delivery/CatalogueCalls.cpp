/*
 * Registers four catalogue calls in a CallTable. Each handler checks and parses its form
 * parameters, then asks the shared CatalogueStore for JSON with addresses under the context's
 * public base. It wraps the result in an ok envelope, or answers with the store-failure reply.
 */
#include "backend/delivery/CatalogueCalls.h"

#include "backend/core/FormDecoding.h"

namespace backend {
namespace {

constexpr size_t kMaxSlots = 50;
constexpr int64_t kMaxStreetPageSize = 100;

HttpReply hotGoods(FormCall&, BackendContext& ctx)
{
    auto goods = ctx.catalogue->hotGoods(ctx.publicBase());
    if (!goods.hasValue())
        return CallReplies::storeFailed();
    return Envelope::ok(goods.value());
}

HttpReply activities(FormCall& c, BackendContext& ctx)
{
    const auto text = c.param("slotIds");
    if (!text || text->empty())
        return CallReplies::missing("slotIds");
    std::vector<int64_t> ids;
    size_t start = 0;
    // Splits on commas and also visits the piece after a trailing comma, so "3," yields an empty
    // piece that goes through parseInteger too. Every piece must parse to a positive integer, and
    // a list that would hold more than 50 ids is rejected. For "3,7" the ids are 3 then 7, kept in
    // order, duplicates included.
    while (start <= text->size()) {
        size_t end = text->find(',', start);
        if (end == std::string::npos)
            end = text->size();
        const auto id = FormDecoding::parseInteger(std::string_view(*text).substr(start, end - start));
        if (!id || *id <= 0 || ids.size() >= kMaxSlots)
            return CallReplies::invalid("slotIds");
        ids.push_back(*id);
        start = end + 1;
    }
    auto slots = ctx.catalogue->activities(ids, ctx.publicBase());
    if (!slots.hasValue())
        return CallReplies::storeFailed();
    return Envelope::ok(slots.value());
}

HttpReply streetCategories(FormCall&, BackendContext& ctx)
{
    auto categories = ctx.catalogue->streetCategories(ctx.publicBase());
    if (!categories.hasValue())
        return CallReplies::storeFailed();
    return Envelope::ok(categories.value());
}

HttpReply streetGoods(FormCall& c, BackendContext& ctx)
{
    for (const char* name : { "begin", "size", "cid1", "cid2", "cid3" })
        if (!c.param(name))
            return CallReplies::missing(name);
    const auto begin = FormDecoding::parseInteger(*c.param("begin"));
    if (!begin || *begin < 0)
        return CallReplies::invalid("begin");
    const auto size = FormDecoding::parseInteger(*c.param("size"));
    if (!size || *size <= 0 || *size > kMaxStreetPageSize)
        return CallReplies::invalid("size");
    // The store multiplies begin by size. When that product would pass INT32_MAX, the page is
    // answered as empty without a query: with size 100 the largest begin served is 21474836.
    if (*begin > INT32_MAX / *size)
        return Envelope::ok(nlohmann::json::array());
    auto goods = ctx.catalogue->streetGoods(*c.param("cid1"), *c.param("cid2"), *c.param("cid3"), *begin, *size,
        ctx.publicBase());
    if (!goods.hasValue())
        return CallReplies::storeFailed();
    return Envelope::ok(goods.value());
}

} // namespace

void CatalogueCalls::addTo(CallTable& table, const std::shared_ptr<BackendContext>& context)
{
    // Each handler captures the context shared_ptr by value, so the context lives as long as any
    // table entry.
    const auto bind = [&](HttpReply (*fn)(FormCall&, BackendContext&)) {
        return [context, fn](FormCall& call) { return fn(call, *context); };
    };
    table["getNewHotGoods"] = { bind(hotGoods) };
    table["getActivities"] = { bind(activities) };
    table["getCategoryQhStreet"] = { bind(streetCategories) };
    table["getQhStreetList"] = { bind(streetGoods) };
}

} // namespace backend
