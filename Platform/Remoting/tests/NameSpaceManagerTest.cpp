/*
 * Checks on the shared manager that an unknown type id gives an empty namespace, that registering
 * again replaces the value and that unregistering brings the empty result back.
 */
#include "Tarvo/Remoting/NameSpaceManager.h"

#include <gtest/gtest.h>

using namespace Tarvo::Remoting;

TEST(NameSpaceManagerTest, MapsTypeIdsToNameSpaces)
{
    NameSpaceManager& manager = NameSpaceManager::instance();
    // The ids start with the test's name to stay apart from other entries in the shared instance.
    EXPECT_EQ("", manager.getNameSpace("NameSpaceManagerTest.Unknown"));
    manager.registerNameSpace("NameSpaceManagerTest.T", "urn:one");
    EXPECT_EQ("urn:one", manager.getNameSpace("NameSpaceManagerTest.T"));
    manager.registerNameSpace("NameSpaceManagerTest.T", "urn:two");
    EXPECT_EQ("urn:two", manager.getNameSpace("NameSpaceManagerTest.T"));
    manager.unregisterNameSpace("NameSpaceManagerTest.T");
    EXPECT_EQ("", manager.getNameSpace("NameSpaceManagerTest.T"));
}
