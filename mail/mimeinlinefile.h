#pragma once

#include "mimefile.h"

// A file part shown inline.
class MimeInlineFile : public MimeFile
{
public:
    explicit MimeInlineFile(QFile *file);

    void prepare() override;
};
