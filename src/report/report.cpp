#include "report/report.h"

#include "platform/format.h"

namespace report {

std::shared_ptr<Document> Report::run(std::shared_ptr<RowSource> rows)
{
    if (beforePrint)
        beforePrint(*this);
    if (rows)
        rows->rewind();
    const double when = clock ? clock() : platform::Now();
    return std::make_shared<Document>(layout, std::move(rows), when);
}

} // namespace report
