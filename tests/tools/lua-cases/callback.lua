Velk.ResourceManagerFunction.LoadGameObjectByAssetBundleName('chars/heroes', 'Knight', function(obj)
  error('in the load callback')
end, 1)
