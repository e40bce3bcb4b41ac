#include "web/modURLHandle.h"

#include <gtest/gtest.h>

using modURLHandle::SplitURL;
using modURLHandle::URLParts;

namespace {
const QString none = QStringLiteral("NOCONTENT");
}

TEST(URLHandle, SplitsEveryPartOfAFullAddress) {
    const URLParts parts =
        SplitURL("https://bob:s3cret@www.example.com:8443/news/2024/index.html?id=7&x=1#top");
    EXPECT_EQ(parts.Scheme, "https");
    EXPECT_EQ(parts.User, "bob");
    EXPECT_EQ(parts.Password, "s3cret");
    EXPECT_EQ(parts.Host, "www.example.com");
    EXPECT_EQ(parts.Port, 8443);
    EXPECT_EQ(parts.Query, "id=7&x=1");
    EXPECT_EQ(parts.FileName, "index.html");
    EXPECT_EQ(parts.DirectoryPath, "/news/2024/");
    EXPECT_EQ(parts.BaseAddress, "https://www.example.com:8443");
    EXPECT_EQ(parts.FaviconAddress, "https://www.example.com:8443/favicon.ico");
    EXPECT_TRUE(parts.Valid);
}

TEST(URLHandle, MissingTextPartsHoldNoContentAndThePortIs80) {
    const URLParts parts = SplitURL("http://www.sina.com.cn");
    EXPECT_EQ(parts.User, none);
    EXPECT_EQ(parts.Password, none);
    EXPECT_EQ(parts.Query, none);
    EXPECT_EQ(parts.FileName, none);
    EXPECT_EQ(parts.DirectoryPath, none);
    EXPECT_EQ(parts.Port, 80);
    EXPECT_EQ(parts.BaseAddress, "http://www.sina.com.cn");
    EXPECT_EQ(parts.FaviconAddress, "http://www.sina.com.cn/favicon.ico");
    EXPECT_TRUE(parts.Valid);
}

TEST(URLHandle, AUserWithoutPasswordAndAFolderAddress) {
    const URLParts parts = SplitURL("ftp://anonymous@ftp.example.org/pub/");
    EXPECT_EQ(parts.User, "anonymous");
    EXPECT_EQ(parts.Password, none);
    EXPECT_EQ(parts.DirectoryPath, "/pub/");
    EXPECT_EQ(parts.FileName, none);
}

TEST(URLHandle, AQueryRightAfterTheHostIsNotPartOfTheHost) {
    const URLParts parts = SplitURL("http://example.com?q=1");
    EXPECT_EQ(parts.Host, "example.com");
    EXPECT_EQ(parts.Query, "q=1");
    EXPECT_EQ(parts.FaviconAddress, "http://example.com/favicon.ico");
}

TEST(URLHandle, AnIPv6HostKeepsItsColons) {
    const URLParts parts = SplitURL("http://[::1]:8080/a");
    EXPECT_EQ(parts.Host, "[::1]");
    EXPECT_EQ(parts.Port, 8080);
    const URLParts noPort = SplitURL("http://[fe80::2]/a");
    EXPECT_EQ(noPort.Host, "[fe80::2]");
    EXPECT_EQ(noPort.Port, 80);
}

TEST(URLHandle, AnAddressWithoutSchemeOrWithABadPortIsNotValid) {
    const URLParts noScheme = SplitURL("www.example.com/a.html");
    EXPECT_EQ(noScheme.Scheme, none);
    EXPECT_FALSE(noScheme.Valid);
    EXPECT_EQ(noScheme.BaseAddress, none);
    EXPECT_EQ(noScheme.FaviconAddress, none);

    EXPECT_FALSE(SplitURL("http://example.com:99999/").Valid);
    EXPECT_FALSE(SplitURL("http://example.com:8o/").Valid);
    EXPECT_FALSE(SplitURL("http:///path").Valid);
    EXPECT_FALSE(SplitURL("").Valid);
}

TEST(URLHandle, TheAddressBoxAddsHttpOnlyWhereNoSchemeIsNamed) {
    using modURLHandle::AddressWithScheme;
    EXPECT_EQ(AddressWithScheme("  www.example.com "), "http://www.example.com");
    EXPECT_EQ(AddressWithScheme("localhost:8080/x"), "http://localhost:8080/x");
    EXPECT_EQ(AddressWithScheme("https://example.com"), "https://example.com");
    EXPECT_EQ(AddressWithScheme("about:blank"), "about:blank");
    EXPECT_EQ(AddressWithScheme("file:///tmp/a.html"), "file:///tmp/a.html");
    EXPECT_EQ(AddressWithScheme("   "), "");
}
