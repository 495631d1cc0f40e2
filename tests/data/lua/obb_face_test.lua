-- The expansion files as scripts see them. The fixture packages "ObbConfig.txt" with version code 42 and
-- sets the application identifier "com.kestra.velk" and the external storage folder `sdcard`.
local T = {}

function T.configuration_and_files()
  local FileType = Velk.ObbController.FileType
  assert(FileType.Main == 0 and FileType.Patch == 1)
  local c = Velk.ObbConfigs.Get()
  assert(c.VersionCode == 42 and c.MainMd5 == "m5" and c.MainObbSize == 100 and c.MainInstallSize == 150)
  assert(c.PatchMd5 == "p5" and c.PatchObbSize == 7 and c.PatchInstallSize == 9)
  local C = Velk.ObbController
  assert(C.GetFileSize(FileType.Patch) == 7 and C.GetInstallSize(FileType.Main) == 150)
  assert(C.GetFileMd5(FileType.Main) == "m5" and C.GetFileMd5(FileType.Patch) == "p5")
  local want = sdcard .. "/Android/obb/com.kestra.velk/patch.42.com.kestra.velk.obb"
  assert(C.GetStorageLocation(FileType.Patch) == want, C.GetStorageLocation(FileType.Patch))
  assert(C.GetDownloadUrl(FileType.Main) == "http://files.example/obb")
  assert(C.GetDownloadUrl(FileType.Main) == C.GetDownloadUrl(FileType.Patch))
end

return T
