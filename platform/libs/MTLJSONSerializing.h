#pragma once

// What a model class offers so that MTLJSONAdapter can build it from a reply dictionary:
//
//  - `static std::shared_ptr<Model> create()`: a new model, every text and list absent, every
//    number 0;
//  - `static const std::vector<MTLProperty<Model>>& properties()`: its properties in declared
//    order (see MTLModel.h);
//  - `static const std::map<std::string, std::string>& JSONKeyPathsByPropertyKey()`: the reply
//    key of each property the class maps. A property that the map leaves out is read from the
//    reply key of its own name, when the reply has one.

#include <concepts>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/libs/MTLModel.h"

namespace platform {

template <class Model>
concept MTLJSONSerializing = std::derived_from<Model, MTLModel> && requires
{
    {
        Model::create()
        } -> std::same_as<std::shared_ptr<Model>>;
    {
        Model::properties()
        } -> std::same_as<const std::vector<MTLProperty<Model>>&>;
    {
        Model::JSONKeyPathsByPropertyKey()
        } -> std::same_as<const std::map<std::string, std::string>&>;
};

} // namespace platform
