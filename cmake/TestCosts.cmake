# Read by ctest once the test binaries' tests are listed: the long tests are started first, so a
# run on a few processors does not end waiting on one that began last. Costs are the seconds each
# took on eight cores; ctest's own measurements (Testing/Temporary/CTestCostData.txt) take over
# once a build folder has run them. A name no build lists (the sanitized build leaves the whole
# demo's play out) is passed over.
set(morvane_test_costs
  "DemoTimelineTest.PlaysTheDemoWithAFixedStep" 280
  "Shard/ExtremeValues.EveryClassSurvivesEachExtremeWithCleanGLInput/2" 150
  "Shard/ExtremeValues.EveryClassSurvivesEachExtremeWithCleanGLInput/6" 120
  "Shard/ExtremeValues.EveryClassSurvivesEachExtremeWithCleanGLInput/3" 77
  "Shard/ExtremeValues.EveryClassSurvivesEachExtremeWithCleanGLInput/1" 56
  "DemoRehearsalTest.LeavesNoTraceInTheShow" 47
  "Shard/ExtremeValues.EveryClassSurvivesEachExtremeWithCleanGLInput/4" 45
  "Shard/ExtremeValues.EveryClassSurvivesEachExtremeWithCleanGLInput/7" 45
  "DemoProgramTest.PlaysTheDemoToItsEndAndExitsZero" 38
  "Shard/ExtremeValues.EveryClassSurvivesEachExtremeWithCleanGLInput/5" 30
  "Shard/ExtremeValues.EveryClassSurvivesEachExtremeWithCleanGLInput/11" 29
  "Shard/ExtremeValues.EveryClassSurvivesEachExtremeWithCleanGLInput/9" 28
  "VerseEffectsGLTest.TheirPicturesAtATimeDoNotDependOnTheFramesThatLedThere" 25
  "Shard/ExtremeValues.EveryClassSurvivesEachExtremeWithCleanGLInput/0" 22
  "Shard/ExtremeValues.EveryClassSurvivesEachExtremeWithCleanGLInput/10" 20
  "Shard/ExtremeValues.EveryClassSurvivesEachExtremeWithCleanGLInput/8" 19)
list(LENGTH morvane_test_costs morvane_test_costs_length)
math(EXPR morvane_test_costs_last "${morvane_test_costs_length} - 2")
foreach(i RANGE 0 ${morvane_test_costs_last} 2)
  math(EXPR j "${i} + 1")
  list(GET morvane_test_costs ${i} name)
  list(GET morvane_test_costs ${j} cost)
  set_tests_properties("${name}" PROPERTIES COST ${cost})
endforeach()
