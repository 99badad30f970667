// Waiting in GUI tests for a condition, never for elapsed time.
#pragma once

#include <QTest>

namespace testsupport {

// Lets events run until `condition` holds (true) or `milliseconds` have passed (false). Unlike
// QTRY_VERIFY and QTRY_COMPARE, whose failure outside a QTest run only returns from the test
// (which GoogleTest then counts as passed), the result is for an EXPECT or ASSERT:
//     ASSERT_TRUE(testsupport::waitFor([&] { return dialog == nullptr; }));
template <class Condition>
bool waitFor(Condition condition, int milliseconds = 5000)
{
    return QTest::qWaitFor(condition, milliseconds);
}

}  // namespace testsupport
