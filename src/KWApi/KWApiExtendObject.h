#pragma once

// Share objects whose contents travel beside the share URL on the large-data pasteboard: bytes
// (`data`), a preview image and a list of image buffers. The image, group-tribe image and file
// objects add nothing to the bytes but a name or a group tribe.

#include "src/KWApi/KWApiObject.h"

class KWApiExtendObject : public KWApiObject {
public:
    using DataArray = std::optional<std::vector<std::string>>;

    // +[KWApiExtendObject objectWithData:previewImageData:title:description:(imageDataArray:)]
    static std::shared_ptr<KWApiExtendObject> objectWithData(std::optional<std::string> data,
        std::optional<std::string> previewImageData, std::optional<std::string> title,
        std::optional<std::string> description, DataArray imageDataArray = std::nullopt)
    {
        return make<KWApiExtendObject>(std::move(data), std::move(previewImageData), std::move(title),
            std::move(description), std::move(imageDataArray));
    }

    const std::optional<std::string>& data() const { return data_; }
    void setData(std::optional<std::string> data) { data_ = std::move(data); }
    const std::optional<std::string>& previewImageData() const { return previewImageData_; }
    void setPreviewImageData(std::optional<std::string> data) { previewImageData_ = std::move(data); }
    const DataArray& imageDataArray() const { return imageDataArray_; }
    void setImageDataArray(DataArray list) { imageDataArray_ = std::move(list); }

protected:
    KWApiExtendObject() = default;

    // The class operations sent to a subclass make an object of that subclass.
    template <class T>
    static std::shared_ptr<T> make(std::optional<std::string> data, std::optional<std::string> previewImageData,
        std::optional<std::string> title, std::optional<std::string> description, DataArray imageDataArray)
    {
        std::shared_ptr<T> object(new T());
        object->setData(std::move(data));
        object->setPreviewImageData(std::move(previewImageData));
        object->setTitle(std::move(title));
        object->setDescription(std::move(description));
        object->setImageDataArray(std::move(imageDataArray));
        return object;
    }

private:
    std::optional<std::string> data_;
    std::optional<std::string> previewImageData_;
    DataArray imageDataArray_;
};

// `data` holds the image's encoded bytes.
class KWApiImageObject : public KWApiExtendObject {
public:
    static std::shared_ptr<KWApiImageObject> objectWithData(std::optional<std::string> data,
        std::optional<std::string> previewImageData, std::optional<std::string> title,
        std::optional<std::string> description, DataArray imageDataArray = std::nullopt)
    {
        return make<KWApiImageObject>(std::move(data), std::move(previewImageData), std::move(title),
            std::move(description), std::move(imageDataArray));
    }

protected:
    friend class KWApiExtendObject;
    KWApiImageObject() = default;
};

// An image for a KW group tribe: `bid` is the tribe's id, `bname` its name.
class KWApiGroupTribeImageObject : public KWApiImageObject {
public:
    static std::shared_ptr<KWApiGroupTribeImageObject> objectWithData(std::optional<std::string> data,
        std::optional<std::string> previewImageData, std::optional<std::string> title,
        std::optional<std::string> description, DataArray imageDataArray = std::nullopt)
    {
        return make<KWApiGroupTribeImageObject>(std::move(data), std::move(previewImageData), std::move(title),
            std::move(description), std::move(imageDataArray));
    }

    const std::optional<std::string>& bid() const { return bid_; }
    void setBid(std::optional<std::string> value) { bid_ = std::move(value); }
    const std::optional<std::string>& bname() const { return bname_; }
    void setBname(std::optional<std::string> value) { bname_ = std::move(value); }

protected:
    friend class KWApiExtendObject;
    KWApiGroupTribeImageObject() = default;

private:
    std::optional<std::string> bid_;
    std::optional<std::string> bname_;
};

class KWApiFileObject : public KWApiExtendObject {
public:
    static std::shared_ptr<KWApiFileObject> objectWithData(std::optional<std::string> data,
        std::optional<std::string> previewImageData, std::optional<std::string> title,
        std::optional<std::string> description, DataArray imageDataArray = std::nullopt)
    {
        return make<KWApiFileObject>(std::move(data), std::move(previewImageData), std::move(title),
            std::move(description), std::move(imageDataArray));
    }

    const std::optional<std::string>& fileName() const { return fileName_; }
    void setFileName(std::optional<std::string> value) { fileName_ = std::move(value); }

protected:
    friend class KWApiExtendObject;
    KWApiFileObject() = default;

private:
    std::optional<std::string> fileName_;
};
