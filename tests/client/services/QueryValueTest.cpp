#include <gtest/gtest.h>

#include "client/services/QueryValue.h"

TEST(EncodeQueryValue, KeepsPlainValuesAndEncodesEverythingThatCouldChangeTheQuery)
{
    struct Case {
        std::string value;
        std::string encoded;
    };
    const Case cases[] = {
        {"", ""},
        {"student1", "student1"},
        {"13812345678", "13812345678"},
        {"class_3.dat", "class_3.dat"},
        {"a-b.c_d~e", "a-b.c_d~e"},
        {"1&d=x", "1%26d%3Dx"},
        {"12#3", "12%233"},
        {"a b+c", "a%20b%2Bc"},
        {"%41", "%2541"},
        {"中", "%E4%B8%AD"},
        {std::string("a\0b", 3), "a%00b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(client::EncodeQueryValue(c.value), c.encoded) << c.value;
}
